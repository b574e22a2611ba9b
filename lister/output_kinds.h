// The outputs of a run, each kind described once, in one table: the option that names it,
// a page's link to it, the thread that makes its text, how its bytes go out, and how it is
// made. A new output of veldrin is a class implementing publish::Output and one row here.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_identity.h"
#include "host/file_system.h"
#include "host/writer.h"
#include "lister/command_line.h"
#include "lister/page_folder.h"
#include "lister/seen_files.h"
#include "publish/output.h"
#include "publish/page_markup.h"
#include "publish/page_set.h"

namespace lister {

/// What the outputs are made from: the command line, the run's facts, and the state.
struct RunContext {
  const CommandLine& line;
  publish::RunFacts facts;
  SeenFiles& seen;
};

/// Which output a kind is, for the few rules that name one (the feed's links, the page the
/// feed's address is that of).
enum class OutputId { listing, json, page, utf8_copy, page_set, new_files, bulletin, feed, state };

/// The thread that makes an output's text (see docs/ARCHITECTURE.md): the walk's own, or
/// the exports' thread beside it, for the big exports that need nothing of the walk's
/// other outputs.
enum class Thread { walk, aside };

/// How an output's text goes out: as made (code page 437, or the page's and the feed's own
/// UTF-8), or the listing's code page 437 turned into UTF-8 on its way.
enum class Encoding { as_made, utf8_of_cp437 };

struct PlannedOutput;

/// What a maker is given besides where its text goes.
struct MakeContext {
  RunContext& run;
  const std::vector<PlannedOutput>& planned;
  const std::string& path;  // the output's own
};

struct OutputKind {
  OutputId id;
  std::optional<std::string> CommandLine::*option;  // the option that names its path; none: the listing
  const char* link_text;  // a page's link to it; none where a browser does not show it right
  Thread thread;
  Encoding encoding;
  // Its Output; none for the page set, whose pages begin_outputs makes in its folder.
  std::unique_ptr<publish::Output> (*make)(publish::TextOut& out, const MakeContext& context);
};

/// One output of a run: the listing or a file of an option. In a run its file is made
/// beside its target and takes the target's place only when the whole run has ended well;
/// in a check only its place is looked at.
struct PlannedOutput {
  const OutputKind* kind;
  std::string path;    // as the host's paths are written; a page set's: its index
  std::string folder;  // a page set's folder
  std::optional<host::Writer> writer;
  std::unique_ptr<publish::TextOut> out;
  std::unique_ptr<publish::TextOut> utf8;  // the UTF-8 copy's transcoding, before `out`
  std::unique_ptr<FolderOfPages> pages;    // the page set's pages
  const publish::PageSet* page_set = nullptr;

  /// The file that a run would replace.
  std::optional<host::FileId> target() const { return writer ? writer->target() : host::file_id(path); }
};

/// The outputs that `line` asks for besides the listing at `listing_path` (none where the
/// configuration names none), in the order of output_kinds. Each path is taken from the
/// command line once, here.
std::vector<PlannedOutput> planned_outputs(const CommandLine& line, const std::string& listing_path);

/// The head of the page (or of the page set's index) at `page_path`, with a link to each
/// other output of the run that a browser reaches from it and shows right.
publish::PageHead page_head(const RunContext& run, const std::vector<PlannedOutput>& planned,
                            std::string_view page_path);

}  // namespace lister
