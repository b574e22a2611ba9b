#include "host/diagnostic.h"

#include <gtest/gtest.h>

namespace host {
namespace {

struct LineCase {
  std::string_view doing, dos_path;
  int dos_error;
  FailureDetail detail;
  std::optional<char> unmapped;
  std::string_view want;
  std::optional<DriveFolder> missing_folder = std::nullopt;
  std::optional<OtherOwner> owner = std::nullopt;
};

TEST(DiagnosticLine, NamesTheOperationThePathAsResolvedAndTheReason) {
  const LineCase cases[] = {
      {"create",
       "C:\\OUT\\ALLFILES.TXT",
       5,
       {"/srv/bbs/out/ALLFILES.TXT", "Permission denied"},
       std::nullopt,
       "veldrin: cannot create /srv/bbs/out/ALLFILES.TXT: Permission denied"},
      // No host path or reason known: the BBS's path and the number's text.
      {"read", "GAMES.DIR", 162, {}, std::nullopt, "veldrin: cannot read GAMES.DIR: input/output error"},
      {"open", "X", 87, {"/x", ""}, std::nullopt, "veldrin: cannot open /x: error 87"},
      // A blank or a control byte in the path: quoted, the control byte shown as '?'.
      {"open",
       "",
       2,
       {"/srv/my bbs/a\x1b[2Jb", "No such file or directory"},
       std::nullopt,
       "veldrin: cannot open '/srv/my bbs/a?[2Jb': No such file or directory"},
      // An unmapped drive explains a missing file; any other failure is told as it is.
      {"create",
       "C:\\BBS\\ALLFILES.TXT",
       3,
       {"C:/BBS/ALLFILES.TXT", "No such file or directory"},
       'C',
       "veldrin: C: in 'C:\\BBS\\ALLFILES.TXT' is not mapped: set DOS_DRIVE_C to the folder that stands for C:"},
      {"open",
       "d:/data/FBASES.DAT",
       2,
       {},
       'D',
       "veldrin: D: in 'd:/data/FBASES.DAT' is not mapped: set DOS_DRIVE_D to the folder that stands for D:"},
      {"open", "C:\\X", 5, {"C:/X", "Permission denied"}, 'C', "veldrin: cannot open C:/X: Permission denied"},
      // A drive whose folder is missing explains a missing file, and only that.
      {"open",
       "C:\\BBS\\LISTER.CFG",
       3,
       {"/srv/bbs/c/BBS/LISTER.CFG", "No such file or directory"},
       std::nullopt,
       "veldrin: cannot open /srv/bbs/c/BBS/LISTER.CFG: the folder of C:, /srv/bbs/c, does not exist: set "
       "DOS_DRIVE_C to the folder that stands for C:",
       DriveFolder{'C', "/srv/bbs/c"}},
      {"create", "C:\\X", 5, {"/c/X", "Permission denied"}, std::nullopt, "veldrin: cannot create /c/X: Permission denied",
       DriveFolder{'C', "/c"}},
      // Access denied to another user's file says whose it is; no other failure does.
      {"create", "OUT.TXT", 5, {"/srv/bbs/OUT.TXT", "Permission denied"}, std::nullopt,
       "veldrin: cannot create /srv/bbs/OUT.TXT: Permission denied (the file belongs to root, this run's user is bbs)",
       std::nullopt, OtherOwner{"root", "bbs"}},
      {"create", "OUT.TXT", 4, {"/srv/bbs/OUT.TXT", "Too many open files"}, std::nullopt,
       "veldrin: cannot create /srv/bbs/OUT.TXT: Too many open files", std::nullopt, OtherOwner{"root", "bbs"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(failure_line({"veldrin", c.doing, c.dos_path, c.dos_error, &c.detail, c.unmapped, c.missing_folder, c.owner}), c.want);
  }
}

}  // namespace
}  // namespace host
