// The bulletin (--bulletin): the new files as an ANSI screen that the BBS shows its callers,
// in code page 437 with CR LF, in the console's colours. The newest of the new files are
// shown, as many as the page lists, each area's under its heading in the listing's order.
//
//   ESC[0m ESC[2J ESC[H                    the caller's screen cleared
//   0xC9, 76 x 0xCD, 0xBB                  the frame, cyan, 78 columns wide
//   0xBA  the title, centred        0xBA   light green
//   0xBA  "New files since 2026-11-25 00:00 UTC (the last 7 days)"  0xBA
//                                          the date yellow, the words light grey
//   0xC8, 76 x 0xCD, 0xBC
//   (empty line)
//   for each area with a file shown:
//   "── Games ───...─── 3 new ──"          0xC4s cyan, the area's name yellow; "1000 of
//                                          5000 new" where not all of its new files are shown
//   "DOOM1.ZIP     2.4 MB  Doom shareware"  the name light green, filled to 12; the size
//   22 blanks, its extended lines          light red, right-aligned in 6; the description
//                                          light grey, wrapped at its column
//   (empty line)
//   78 x 0xC4                              cyan
//   "3 new files, 2.4 MB in all."          light grey, then past the cap "The newest 1000
//                                          are shown, and 4000 more files are new: see
//                                          NEWFILES.TXT." (the name where there is one)
//   ESC[0m
//
// Nothing new: the frame, an empty line and "No file is new in the last 7 days.". No line
// reaches the 80th column, so a terminal that wraps there shows no empty lines, and control
// bytes of the BBS's texts are shown as blanks, so that no text of an uploader's moves the
// cursor or changes a colour. The colours are written as ANSI.SYS takes them: high
// intensity as bold, never the bright colours 90-97 that DOS terminals lack.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "publish/output.h"
#include "publish/page_markup.h"

namespace lister {

/// What stands at the top of the bulletin and under its list.
struct BulletinHead {
  std::string title;           // UTF-8, as the command line gives it
  std::int64_t generated = 0;  // the run's clock, seconds since 1970 UTC
  int new_days = 7;            // a file is new when first seen less than this many days ago
  std::string all_new_files;   // UTF-8: the name of the file that holds every new file
                               // (NEWFILES), or empty
};

/// A new file as the bulletin shows it, its texts code page 437.
struct BulletinFile {
  std::string name;
  std::uint32_t size = 0;
  std::string description;
  std::vector<std::string> extended;
};

/// An area's section: its new files shown, in the listing's order, and the count of all
/// its new files, shown or not.
struct BulletinArea {
  std::string name;  // code page 437
  std::vector<BulletinFile> files;
  std::uint64_t new_files = 0;
};

/// The whole bulletin. `new_files` and `new_bytes` count every new file of the run, shown
/// or not; an area without a file shown gets no section.
std::string bulletin_text(const BulletinHead& head, std::span<const BulletinArea> areas, std::uint64_t new_files,
                          std::uint64_t new_bytes);

/// The bulletin as one of the run's outputs: it keeps the newest kMostShown new files (of
/// those first seen together, the first listed), never more than twice as many at once,
/// and writes the bulletin at the end of the listing.
class BulletinOutput final : public publish::Output {
 public:
  static constexpr std::size_t kMostShown = publish::NewFilesList::kMostShown;

  BulletinOutput(publish::TextOut& out, BulletinHead head) : out_(out), head_(std::move(head)) {}
  void begin_listing() override {}
  void begin_area(const publish::ListedArea& area) override;
  void add_file(const publish::ListedFile& file) override;
  void end_area(const publish::AreaTotals&) override {}
  void end_listing() override;

 private:
  // A file kept, its texts in `texts_` from `text_at`: the name, the description and the
  // extended lines one after the other, their lengths in `lengths_` from `length_at`. One
  // buffer for all, so that a night of many new files costs no allocation a file.
  struct Kept {
    std::int64_t first_seen;
    std::uint64_t order;
    std::size_t area;  // in areas_
    std::uint32_t size;
    std::size_t text_at;
    std::size_t length_at;
    std::size_t extended_lines;
  };
  void keep_the_newest();
  std::string_view text(const Kept& kept, std::size_t piece) const;

  publish::TextOut& out_;
  BulletinHead head_;
  std::vector<BulletinArea> areas_;  // one a section, its files filled at the end
  std::vector<Kept> kept_;
  std::string texts_;
  std::vector<std::size_t> lengths_;
  std::uint64_t order_ = 0;  // of the new files so far
  std::uint64_t new_bytes_ = 0;
  bool full_ = false;                 // kept_ holds the newest kMostShown of those so far
  std::int64_t oldest_kept_ = 0;      // then the first-seen time of its oldest
};

}  // namespace lister
