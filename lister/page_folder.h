// The folder of --html-pages as the run writes it: each page a whole-file output made when
// the page set starts it, guarded as every output is, and all put in place at the end in
// the order they were made (the index, made last, last).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/writer.h"
#include "publish/output.h"
#include "publish/page_set.h"

namespace lister {

class FolderOfPages final : public publish::PageFolder {
 public:
  /// Whether the page at a path may be written: a diagnostic when it may not.
  using Guard = std::function<std::optional<std::string>(const std::string& path)>;

  /// `folder` as the host's paths are written.
  explicit FolderOfPages(std::string folder) : folder_(std::move(folder)) {}

  /// The path of the page `name` in the folder.
  std::string path_of(std::string_view name) const;

  void guard_with(Guard guard) { guard_ = std::move(guard); }

  /// A page that is refused or does not open is told by `refused`; it and every page
  /// after it go nowhere.
  publish::TextOut& start_page(std::string_view name) override;

  /// The diagnostic of a page that was refused or did not open.
  const std::optional<std::string>& refused() const { return refused_; }

  void flush();

  /// The first page whose writes failed, told with its path and the host's reason.
  std::optional<std::string> write_failure() const;

  /// The writers of every page, in the order they were made, for the run to put them in
  /// place with its other outputs.
  void add_writers(std::vector<host::Writer*>& writers);

  /// Removes the files of the folder that the page set names (publish::is_page_set_name)
  /// but this run did not write, `written`: the pages of an earlier, bigger run. The
  /// warnings for those that could not be removed.
  std::vector<std::string> remove_stale(const std::vector<std::string>& written) const;

 private:
  struct Page {
    std::string path;
    std::unique_ptr<host::Writer> writer;
    std::unique_ptr<publish::TextOut> out;
  };
  class Nowhere final : public publish::TextOut {
   public:
    Nowhere() : TextOut(dropped_) {}
    void sent() override { dropped_.clear(); }

   private:
    std::string dropped_;
  };

  std::string folder_;
  Guard guard_;
  std::vector<Page> pages_;
  std::optional<std::string> refused_;
  Nowhere nowhere_;
};

}  // namespace lister
