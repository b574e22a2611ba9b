// The file list as it is read, handed to every output of a run (the listing, its UTF-8
// copy, the JSON, the page) in turn, so that every record is read once for all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/writer.h"

namespace publish {

/// Where an output's text goes: in a run the output's buffered host::Writer, whose first
/// failure the run asks for after each section; in a test or the fuzzer, a string. An
/// output makes its text where it goes out from, appending it to `text()`, and says
/// `sent` after each whole piece (a file's lines, a row of the page).
class TextOut {
 public:
  virtual ~TextOut() = default;
  std::string& text() { return *text_; }
  virtual void sent() {}
  void write(std::string_view piece) {
    text_->append(piece);
    sent();
  }

 protected:
  explicit TextOut(std::string& text) : text_(&text) {}

 private:
  std::string* text_;
};

/// The writer's own buffer: text made there goes out with no copy of its own.
class WriterOut final : public TextOut {
 public:
  explicit WriterOut(host::Writer& writer) : TextOut(writer.text()), writer_(writer) {}
  void sent() override { writer_.appended(); }

 private:
  host::Writer& writer_;
};

/// The glyphs, in UTF-8, of the code-page-437 text it is given (CR and LF stay line ends),
/// passed on to `out`: the listing read on a UTF-8 terminal as on the PC's screen.
class Utf8Out final : public TextOut {
 public:
  explicit Utf8Out(TextOut& out) : TextOut(cp437_), out_(out) {}
  void sent() override;

 private:
  std::string cp437_;  // the piece as it is made, before its glyphs go to `out`
  TextOut& out_;
};

class StringOut final : public TextOut {
 public:
  StringOut() : TextOut(text_) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

/// One section of the listing. Texts are code page 437 as the listing shows them.
struct ListedArea {
  std::int16_t number = 0;    // as the configuration line gives it
  std::string_view name;      // the area's name
  std::string_view dir_file;  // "GAMES.DIR"
  // The most files the section can hold: its .DIR file's records but the BBS's own, counted
  // once as the file opens (host::File::size). Fewer come when the file reads short or
  // fails meanwhile, never more; what splits a section into pages knows their count from it.
  std::uint32_t most_files = 0;
};

/// When the run's state (--state) first saw a file. Without a state nothing is known.
struct FirstSeen {
  bool known = false;                // the run keeps a state
  std::optional<std::int64_t> time;  // seconds since 1970 UTC; none: before the state began
  bool is_new = false;               // first seen within the run's "new" days
};

/// One file line of the listing and the extended lines printed under it.
struct ListedFile {
  std::string_view name;
  std::uint32_t size = 0;
  std::string_view description;
  std::span<const std::string_view> extended;
  FirstSeen seen = {};
};

/// What every output may tell of the run as a whole.
struct RunFacts {
  std::int64_t generated = 0;        // the run's clock: seconds since 1970 UTC
  std::optional<int> new_days;       // with a state: a file is new when first seen this recently
};

/// The totals line of a section.
struct AreaTotals {
  std::uint64_t bytes = 0;
  std::uint32_t files = 0;
};

/// One output, written as the run goes: nothing of a file is kept after `add_file`. The
/// run may first call `plan_areas` with the areas it means to list, then calls
/// `begin_listing` once, then for each section `begin_area`, `add_file` for each file and
/// `end_area`, and `end_listing` after the last section.
class Output {
 public:
  virtual ~Output() = default;
  /// The sections to come, in order, as the areas' records give them before any is read;
  /// an area whose .DIR file then cannot be read may be missing from the sections.
  virtual void plan_areas(std::span<const ListedArea> /*areas*/) {}
  virtual void begin_listing() = 0;
  virtual void begin_area(const ListedArea& area) = 0;
  virtual void add_file(const ListedFile& file) = 0;
  virtual void end_area(const AreaTotals& totals) = 0;
  virtual void end_listing() = 0;
};

/// The outputs of one run, each told the same in turn.
class Outputs {
 public:
  void add(std::unique_ptr<Output> output) { outputs_.push_back(std::move(output)); }
  void plan_areas(std::span<const ListedArea> areas) {
    for (auto& o : outputs_) o->plan_areas(areas);
  }
  void begin_listing() {
    for (auto& o : outputs_) o->begin_listing();
  }
  void begin_area(const ListedArea& area) {
    for (auto& o : outputs_) o->begin_area(area);
  }
  void add_file(const ListedFile& file) {
    for (auto& o : outputs_) o->add_file(file);
  }
  void end_area(const AreaTotals& totals) {
    for (auto& o : outputs_) o->end_area(totals);
  }
  void end_listing() {
    for (auto& o : outputs_) o->end_listing();
  }

 private:
  std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace publish
