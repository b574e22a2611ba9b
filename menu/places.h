// Where marbeck reads and writes: the BBS's data folder, the three templates and the menu,
// as the command line names them.
#pragma once

#include <string>
#include <string_view>

#include "menu/command_line.h"
#include "records/bbs_files.h"

namespace menu {

/// The files of one build, as BBS paths. A template or menu in the current folder is its bare
/// name ("MIDDLE.ANS"), as the run-time error report has always shown it; in a folder the
/// sysop named, the folder and the name ("C:\BBS\MENU\MIDDLE.ANS").
struct Places {
  std::string data_path;  // the data folder as typed, for the "Cant Find" complaint
  records::DataFiles data;
  std::string header, middle, footer;
  std::string menu;

  /// The places that `line` names: the templates in `line.templates` or the current
  /// folder, the menu at `line.output` or FBLIST.ANS in the current folder.
  static Places of(const CommandLine& line);
};

/// A host path as a diagnostic names a template or the menu, which the sysop may never have
/// typed: from the root, the current folder's path put before a relative one.
std::string full_host_path(std::string_view host_path);

}  // namespace menu
