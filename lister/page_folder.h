// The folder of --html-pages as the run writes it: each page a whole-file output made when
// the page set starts it, guarded as every output is, and all put in place at the end in
// the order they were made (the index, made last, last), after the record of the pages.
//
// The set touches only files it made. Beside the pages it keeps their record,
// ".veldrin-pages": hidden in a listing of the folder, and harmless where a server gives it
// out (it holds the names of the pages and the full path of the configuration):
//
//   veldrin page set
//   configuration /home/bbs/LISTER.CFG
//   index.html
//   area-1.html
//   ...
//
// (lines ending in CR LF). A folder where a file has the name of a page (in any case) and
// the record does not name it, or whose record is another configuration's, is refused
// before a page is written; so is a page name that is one of the run's inputs or other
// outputs. The record goes in place first and names the old pages too, so that a run
// killed while the set is put in place leaves a folder the next run takes; once the pages
// are in place, those of the old record that the run no longer writes are removed, the
// record is written again without them, and the left-over new files of every page name
// that no page of the run has are removed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "host/writer.h"
#include "publish/output.h"
#include "publish/page_set.h"

namespace lister {

class FolderOfPages final : public publish::PageFolder {
 public:
  /// The record's name in the folder.
  static constexpr std::string_view kRecordName = ".veldrin-pages";

  /// Whether the file at a path may be written: a diagnostic when it may not.
  using Guard = std::function<std::optional<std::string>(const std::string& path)>;

  /// `folder` as the host's paths are written; every host call of the pages and the record
  /// goes through `fs`.
  explicit FolderOfPages(std::string folder, host::FileSystem& fs = host::system_file_system())
      : folder_(std::move(folder)), fs_(fs) {}

  /// The path of the page `name` in the folder.
  std::string path_of(std::string_view name) const;

  /// Looks at the folder before a page is written, in a check as in a run: its record,
  /// which must be that of the configuration file at the BBS path `configuration` (told
  /// by its full path, whatever folder the run was started in) where there is one,
  /// and every file of a page's name, which the record must name and `run_file` (the
  /// diagnostic of one of the run's inputs or other outputs) must let be. The diagnostic of
  /// each problem; none when the set may take the folder.
  std::vector<std::string> look(const std::string& configuration, Guard run_file);

  /// The diagnostic of another output of the run, at `dos_path`, that would be made in the
  /// folder under a page's name; one that is there already is looked at by `look`.
  std::optional<std::string> in_the_way(std::string_view dos_path) const;

  void guard_with(Guard guard) { guard_ = std::move(guard); }

  /// A page that is refused or does not open is told by `refused`; it and every page
  /// after it go nowhere.
  publish::TextOut& start_page(std::string_view name) override;

  /// The diagnostic of a page, or of the record, that was refused or did not open.
  const std::optional<std::string>& refused() const { return refused_; }

  /// Begins the record of the pages `written` (PageSet::pages), and of those of the old
  /// record that `remove_stale` removes; `refused` tells of a failure.
  void record(const std::vector<std::string>& written);

  void flush();

  /// The first page (or the record) whose writes failed, told with its path and the
  /// host's reason.
  std::optional<std::string> write_failure() const;

  /// The writers of the record and of every page, in the order they go in place, for the
  /// run to put them there with its other outputs.
  void add_writers(std::vector<host::Writer*>& writers);

  /// Once the pages are in place: removes the pages of the old record that this run did
  /// not write, `written`, unless one is now an input or another output of the run, and
  /// the record written again without them; then the new files that killed runs left for
  /// pages of other names. The warnings for what could not be removed or written.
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

  std::string record_text(const std::vector<std::string>& pages) const;

  // The folder as the host names it: "." for the current one.
  std::string folder_or_here() const { return folder_.empty() ? "." : folder_; }
  std::string folder_;
  host::FileSystem& fs_;
  Guard guard_;
  Guard run_file_;
  std::string configuration_;
  std::vector<std::string> recorded_;  // the old record's pages that the folder holds
  std::optional<Page> record_;
  std::vector<Page> pages_;
  std::optional<std::string> refused_;
  Nowhere nowhere_;
};

}  // namespace lister
