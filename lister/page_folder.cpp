/*
 * Gives each page of a set its own replacing writer and hands back the sink its text goes to.
 * start_page asks the guard, then opens the page and appends it to pages_; flush, write_failure
 * and add_writers walk that list in the same order. The first refusal or failed open stays in
 * refused_ and sends later pages to nowhere_, so the run looks at refused before it finishes the
 * writers. remove_stale comes after that, since it deletes from the folder by name.
 */
#include "lister/page_folder.h"

#include <algorithm>

#include "host/diagnostic.h"
#include "host/folder_files.h"
#include "lister/diagnostics.h"

namespace lister {

std::string FolderOfPages::path_of(std::string_view name) const {
  // With no folder the bare name stays relative; a separator before it would name the root.
  if (folder_.empty()) return std::string(name);
  const char last = folder_.back();
  return folder_ + (last == '/' || last == '\\' ? "" : "/") + std::string(name);
}

publish::TextOut& FolderOfPages::start_page(std::string_view name) {
  const std::string path = path_of(name);
  if (refused_) return nowhere_;
  if (guard_) {
    if (std::optional<std::string> refused = guard_(path)) {
      refused_ = std::move(refused);
      return nowhere_;
    }
  }
  // The page before is whole: its last bytes go out, and its writer holds no buffer while
  // it waits to be put in place with the others.
  if (!pages_.empty()) pages_.back().writer->flush();
  host::Result<host::Writer> writer = host::Writer::replacing(path);
  if (!writer) {
    refused_ = failure_line("create", path, writer);
    return nowhere_;
  }
  pages_.push_back({path, std::make_unique<host::Writer>(std::move(writer).value()), nullptr});
  // Writer and sink live on the heap, so references to them hold when pages_ grows.
  pages_.back().out = std::make_unique<publish::WriterOut>(*pages_.back().writer);
  return *pages_.back().out;
}

void FolderOfPages::flush() {
  for (Page& page : pages_) page.writer->flush();
}

std::optional<std::string> FolderOfPages::write_failure() const {
  for (const Page& page : pages_) {
    if (page.writer->error() != 0)
      return failure_line("write", page.path, page.writer->error(), page.writer->failure());
  }
  return std::nullopt;
}

void FolderOfPages::add_writers(std::vector<host::Writer*>& writers) {
  for (Page& page : pages_) writers.push_back(page.writer.get());
}

std::vector<std::string> FolderOfPages::remove_stale(const std::vector<std::string>& written) const {
  std::vector<std::string> warnings;
  for (const std::string& name : host::names_in_folder(folder_)) {
    if (!publish::is_page_set_name(name) || std::find(written.begin(), written.end(), name) != written.end()) continue;
    const std::string path = path_of(name);
    if (const int error = host::remove_file(path); error != 0) {
      warnings.push_back(failure_line("remove", path, error, {host::shown_path(path), {}}));
    }
  }
  return warnings;
}

}  // namespace lister
