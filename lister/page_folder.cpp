/*
 * Decides whether a folder can take a set of pages, writes the pages with a record of them, and
 * afterwards clears what an earlier set left. look comes first: it fills configuration_, recorded_
 * and run_file_, which record and remove_stale read later. start_page and record ask guard_ and
 * open replacing writers, and the first refusal is kept in refused_ and turns away what follows.
 * add_writers lends the writers to the caller to be put in place, and remove_stale belongs after
 * that step.
 */
#include "lister/page_folder.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "host/diagnostic.h"
#include "host/file.h"
#include "host/file_identity.h"
#include "host/folder_files.h"
#include "host/output_file.h"
#include "host/paths.h"
#include "lister/diagnostics.h"

namespace lister {
namespace {

constexpr std::string_view kProgram = "veldrin";
constexpr std::string_view kRecordStart = "veldrin page set";
constexpr std::string_view kConfigurationField = "configuration ";
constexpr std::uint64_t kLargestRecord = 16 * 1024 * 1024;  // some 600,000 pages
constexpr std::string_view kHowToProceed =
    "; move it out of the folder, or give --html-pages a folder of its own for this configuration";

struct Record {
  std::string configuration;
  std::vector<std::string> pages;
};

// The record's text, or nothing when it is none.
std::optional<Record> read_record(std::string_view text) {
  std::vector<std::string_view> lines;
  // A last line feed adds no empty line: for "a\r\n" end is 2, the CR is dropped and min(3, 3)
  // takes away the whole text. Where no line feed is left, find gives npos and min turns it into
  // the length of the rest.
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  // The count is tested first, so that lines[0] and lines[1] exist when they are read.
  if (lines.size() < 2 || lines[0] != kRecordStart || !lines[1].starts_with(kConfigurationField)) return std::nullopt;
  Record record{std::string(lines[1].substr(kConfigurationField.size())), {}};
  for (std::size_t i = 2; i < lines.size(); ++i) {
    // One line that is no page name voids the whole record, because the names read here later
    // become paths that remove_stale deletes.
    if (!publish::is_page_set_name(lines[i])) return std::nullopt;
    record.pages.emplace_back(lines[i]);
  }
  return record;
}

// Compares byte for byte: "INDEX.HTML" is not found in a list that has "index.html".
bool holds(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// "www" and "www/" both give "www/index.html"; an empty folder gives the bare "index.html", since
// a slash put before it would name the root.
std::string FolderOfPages::path_of(std::string_view name) const {
  if (folder_.empty()) return std::string(name);
  const char last = folder_.back();
  return folder_ + (last == '/' || last == '\\' ? "" : "/") + std::string(name);
}

// Trouble with the folder or its record ends the look at once, while the files in the way are
// gathered one by one, so that the user sees them all. Call it once for an object: recorded_ is
// added to and not cleared.
std::vector<std::string> FolderOfPages::look(const std::string& configuration, Guard run_file) {
  configuration_ = host::full_path(configuration);
  run_file_ = std::move(run_file);
  std::vector<std::string> problems;
  const std::string shown_folder = host::shown_path(folder_or_here());
  const std::optional<std::vector<std::string>> names = host::names_in_folder(folder_, fs_);
  // Without the names nothing below can be checked, so the look ends here whether or not a problem
  // is told.
  if (!names) {
    // A folder that is not there is told as the index's.
    if (host::file_id(folder_or_here())) {
      problems.push_back(host::program_line(
          kProgram, "cannot read the names of the files in " + shown_folder + ", which the page set must know"));
    }
    return problems;
  }

  std::optional<Record> record;
  if (holds(*names, kRecordName)) {
    const std::string path = path_of(kRecordName);
    host::Result<host::File> file = host::File::open_existing(path, host::Access::in_order, fs_);
    if (!file) {
      problems.push_back(failure_line("open", path, file));
      return problems;
    }
    std::string text;
    std::array<std::byte, 64 * 1024> chunk;
    for (;;) {
      const host::ReadResult got = file->read(chunk);
      if (got.error != 0) {
        problems.push_back(failure_line("read", path, got.error, file->failure()));
        return problems;
      }
      // The size is tested before the append, so the text grows past the limit by at most one
      // chunk of 64 KiB, however large the file is.
      if (got.bytes == 0 || text.size() > kLargestRecord) break;
      text.append(reinterpret_cast<const char*>(chunk.data()), got.bytes);
    }
    // A text over the limit counts as no record, and the folder is refused just as for a malformed
    // one.
    record = text.size() > kLargestRecord ? std::nullopt : read_record(text);
    if (!record) {
      problems.push_back(host::program_line(
          kProgram, "will not write in " + shown_folder + ": " + host::shown_path(path) +
                        " is no record of the pages veldrin made there" + std::string(kHowToProceed)));
      return problems;
    }
    if (!host::same_dos_name(record->configuration, configuration_)) {
      problems.push_back(host::program_line(
          kProgram, "will not write in " + shown_folder + ": it holds the pages of another configuration, " +
                        host::shown_path(record->configuration) + " (" + host::shown_path(path) +
                        "); give each configuration a folder of its own for --html-pages"));
      return problems;
    }
  }

  for (const std::string& name : *names) {
    // A file whose name is only like the record's, say in another case, is checked as a page is;
    // files with other names are passed over.
    const bool like_the_record = name != kRecordName && host::same_dos_name(name, kRecordName);
    if (!like_the_record && !publish::names_a_page(name)) continue;
    const std::string path = path_of(name);
    // The run's own files are asked about first, so one of them is a problem even when the record
    // names it. run_file_ is called untested, so look needs a callable one. What reaches recorded_
    // is therefore both in the folder and in the record, spelled the same.
    if (std::optional<std::string> refused = run_file_(path)) {
      problems.push_back(std::move(*refused));
    } else if (record && holds(record->pages, name)) {
      recorded_.push_back(name);
    } else {
      problems.push_back(host::program_line(
          kProgram, "will not write in " + shown_folder + ": " + host::shown_path(path) +
                        (record ? " is no page that the record " + std::string(kRecordName) + " names"
                                : " has the name of a page, and the folder holds no record " +
                                      std::string(kRecordName) + " of pages veldrin made") +
                        std::string(kHowToProceed)));
    }
  }
  return problems;
}

std::optional<std::string> FolderOfPages::in_the_way(std::string_view dos_path) const {
  if (host::file_id(dos_path)) return std::nullopt;
  const host::NewFilePlace place = host::new_file_place(dos_path);
  // Folders are compared by identity, not by spelling, so another path to the same folder is
  // caught too. The first test keeps two folders without an identity from passing as the same one.
  if (!place.folder || place.folder != host::file_id(folder_or_here())) return std::nullopt;
  if (!publish::names_a_page(place.name) && !host::same_dos_name(place.name, kRecordName)) return std::nullopt;
  // Named so, or through a symbolic link.
  const std::string_view own_name = dos_path.substr(host::dos_folder_of(dos_path).size());
  const std::string leads = own_name == place.name ? "" : " (it leads to " + host::shown_path(path_of(place.name)) + ")";
  return host::program_line(kProgram, "will not write " + host::shown_path(dos_path) + leads +
                                          ": it has the name of a page of --html-pages " +
                                          host::shown_path(folder_or_here()) +
                                          "; give it another name, or put it in another folder");
}

// The reference stays good while later pages are added: pages_ may move its elements, but each
// TextOut lives on the heap. After a refusal the caller still gets a place to write to, and the
// text is dropped.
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
  host::Result<host::Writer> writer = host::Writer::replacing(path, fs_);
  if (!writer) {
    refused_ = failure_line("create", path, writer);
    return nowhere_;
  }
  // The writer goes to the heap before WriterOut takes a reference to it, so growth of pages_ does
  // not leave that reference dangling.
  pages_.push_back({path, std::make_unique<host::Writer>(std::move(writer).value()), nullptr});
  pages_.back().out = std::make_unique<publish::WriterOut>(*pages_.back().writer);
  return *pages_.back().out;
}

// read_record takes this text apart again, so the two must change together. configuration_ is the
// full path that look stored.
std::string FolderOfPages::record_text(const std::vector<std::string>& pages) const {
  std::string text = std::string(kRecordStart) + "\r\n" + std::string(kConfigurationField) + configuration_ + "\r\n";
  for (const std::string& name : pages) text += name + "\r\n";
  return text;
}

void FolderOfPages::record(const std::vector<std::string>& written) {
  if (refused_) return;
  const std::string path = path_of(kRecordName);
  if (guard_) {
    if (std::optional<std::string> refused = guard_(path)) {
      refused_ = std::move(refused);
      return;
    }
  }
  host::Result<host::Writer> writer = host::Writer::replacing(path, fs_);
  if (!writer) {
    refused_ = failure_line("create", path, writer);
    return;
  }
  record_.emplace(Page{path, std::make_unique<host::Writer>(std::move(writer).value()), nullptr});
  // With written index.html and area-1.html, and recorded_ area-0.html and index.html, the record
  // names index.html, area-1.html and area-0.html: the new ones first, none twice.
  std::vector<std::string> pages = written;
  for (const std::string& name : recorded_) {
    if (!holds(written, name)) pages.push_back(name);
  }
  // The result is not looked at here; write_failure asks the writer for its error.
  record_->writer->write(record_text(pages));
}

// Bytes still in a buffer have not met the host yet, so write_failure can tell of them only once
// they have gone out.
void FolderOfPages::flush() {
  if (record_) record_->writer->flush();
  for (Page& page : pages_) page.writer->flush();
}

// Covers only writers that were opened; a page that did not open has none, and stands in refused_.
std::optional<std::string> FolderOfPages::write_failure() const {
  if (record_ && record_->writer->error() != 0) {
    return failure_line("write", record_->path, record_->writer->error(), record_->writer->failure());
  }
  for (const Page& page : pages_) {
    if (page.writer->error() != 0)
      return failure_line("write", page.path, page.writer->error(), page.writer->failure());
  }
  return std::nullopt;
}

// The pointers are borrowed: this object still owns the writers and must outlive their use.
void FolderOfPages::add_writers(std::vector<host::Writer*>& writers) {
  // The record first: a set put in place only in part is still all named in it.
  if (record_) writers.push_back(record_->writer.get());
  for (Page& page : pages_) writers.push_back(page.writer.get());
}

std::vector<std::string> FolderOfPages::remove_stale(const std::vector<std::string>& written) const {
  std::vector<std::string> warnings;
  std::vector<std::string> kept = written;  // the pages the record names from now on
  // Listed anew, because recorded_ tells how the folder stood at look. If the listing fails, no
  // old page is removed.
  const std::optional<std::vector<std::string>> names = host::names_in_folder(folder_, fs_);
  bool removed = false;
  for (const std::string& name : recorded_) {
    // Under its exact name only: a case-blind host would take another file for it.
    if (holds(written, name) || !names || !holds(*names, name)) continue;
    const std::string path = path_of(name);
    // Not added to kept either, so a record written again below no longer names it.
    if (run_file_ && run_file_(path)) continue;  // no page of the set any more
    if (host::Result<bool> gone = host::remove_file(path, fs_); !gone) {
      warnings.push_back(failure_line("remove", path, gone));
      // The file is still there, so the record must go on naming it; otherwise the next look would
      // refuse the folder because of it.
      kept.push_back(name);
    } else {
      removed = true;
    }
  }
  host::remove_left_overs_in(
      folder_, [&](std::string_view name) { return publish::is_page_set_name(name) && !holds(written, name); }, fs_);
  // The record forgets the pages removed, so that a file the sysop puts under one of their
  // names later is his. Where it cannot be written, it names them one run more.
  if (removed) {
    const std::string path = path_of(kRecordName);
    host::Result<host::Writer> writer = host::Writer::replacing(path, fs_);
    // Three steps give one error number: that of opening, else that of writing, else what finish
    // returns. It is 0 only when all three succeeded.
    const int error = !writer ? writer.error() : writer->write(record_text(kept)) != 0 ? writer->error() : writer->finish();
    if (error != 0) {
      warnings.push_back(failure_line("write", path, error, writer ? writer->failure() : writer.detail()));
    }
  }
  return warnings;
}

}  // namespace lister
