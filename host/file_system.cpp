/*
 * Supplies the one shared file system that lets every call through, made on first use.
 */
#include "host/file_system.h"

namespace host {
namespace {

class SystemFileSystem final : public FileSystem {
 public:
  int refuses(FileCall, std::string_view) override { return 0; }
};

}  // namespace

FileSystem& system_file_system() {
  static SystemFileSystem system;
  return system;
}

}  // namespace host
