// The file list as it is read, handed to the exports (JSON, HTML, UTF-8) beside the
// listing, so that every record is read once for all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/writer.h"

namespace lister {

/// Where an export's text goes: in a run the export's buffered host::Writer, whose first
/// failure the run asks for at the end; in a test or the fuzzer, a string.
class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual void write(std::string_view text) = 0;
};

class WriterOut final : public TextOut {
 public:
  explicit WriterOut(host::Writer& writer) : writer_(writer) {}
  void write(std::string_view text) override { writer_.write(text); }

 private:
  host::Writer& writer_;
};

class StringOut final : public TextOut {
 public:
  void write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

/// One section of the listing. Texts are code page 437 as the listing shows them.
struct ListedArea {
  std::int16_t number = 0;    // as the configuration line gives it
  std::string_view name;      // the area's name
  std::string_view dir_file;  // "GAMES.DIR"
};

/// One file line of the listing and the extended lines printed under it.
struct ListedFile {
  std::string_view name;
  std::uint32_t size = 0;
  std::string_view description;
  std::span<const std::string_view> extended;
};

/// The totals line of a section.
struct AreaTotals {
  std::uint64_t bytes = 0;
  std::uint32_t files = 0;
};

/// One export, written as the run goes: nothing of a file is kept after `add_file`. The
/// run calls `begin_listing` once, then for each section `begin_area`, `add_file` for each
/// file and `end_area`, and `end_listing` after the last section.
class Export {
 public:
  virtual ~Export() = default;
  virtual void begin_listing() = 0;
  virtual void begin_area(const ListedArea& area) = 0;
  virtual void add_file(const ListedFile& file) = 0;
  virtual void end_area(const AreaTotals& totals) = 0;
  virtual void end_listing() = 0;
};

/// The exports of one run, each told the same in turn. A run without any is told nothing.
class Exports {
 public:
  void add(std::unique_ptr<Export> export_) { exports_.push_back(std::move(export_)); }
  void begin_listing() {
    for (auto& e : exports_) e->begin_listing();
  }
  void begin_area(const ListedArea& area) {
    for (auto& e : exports_) e->begin_area(area);
  }
  void add_file(const ListedFile& file) {
    for (auto& e : exports_) e->add_file(file);
  }
  void end_area(const AreaTotals& totals) {
    for (auto& e : exports_) e->end_area(totals);
  }
  void end_listing() {
    for (auto& e : exports_) e->end_listing();
  }

 private:
  std::vector<std::unique_ptr<Export>> exports_;
};

}  // namespace lister
