#include "lister/output_kinds.h"

#include <algorithm>
#include <iterator>

#include "host/command_line.h"
#include "host/paths.h"
#include "lister/bulletin_output.h"
#include "lister/listing_output.h"
#include "lister/new_files_output.h"
#include "lister/state_output.h"
#include "publish/atom.h"
#include "publish/html.h"
#include "publish/json.h"

namespace lister {
namespace {

// A title of blanks would leave the page without one.
std::string page_title(const CommandLine& line) {
  if (line.title && line.title->find_first_not_of(" \t") != std::string::npos) return *line.title;
  return std::string(kDefaultTitle);
}

std::unique_ptr<publish::Output> make_listing(publish::TextOut& out, const MakeContext&) {
  return std::make_unique<ListingOutput>(out);
}

std::unique_ptr<publish::Output> make_json(publish::TextOut& out, const MakeContext& made) {
  return std::make_unique<publish::JsonExport>(out, made.run.facts);
}

std::unique_ptr<publish::Output> make_page(publish::TextOut& out, const MakeContext& made) {
  return std::make_unique<publish::HtmlExport>(out, page_head(made.run, made.planned, made.path));
}

std::unique_ptr<publish::Output> make_new_files(publish::TextOut& out, const MakeContext& made) {
  return std::make_unique<NewFilesOutput>(out, made.run.line.new_days);
}

// The newest new files as a screen the BBS shows its callers; its last line names NEWFILES
// where the run writes it.
std::unique_ptr<publish::Output> make_bulletin(publish::TextOut& out, const MakeContext& made) {
  const CommandLine& line = made.run.line;
  std::string all_new_files;
  for (const PlannedOutput& other : made.planned) {
    if (other.kind->id == OutputId::new_files) all_new_files = other.path.substr(host::dos_folder_of(other.path).size());
  }
  return std::make_unique<BulletinOutput>(
      out, BulletinHead{page_title(line), made.run.facts.generated, line.new_days, std::move(all_new_files)});
}

// The page that --site is the address of: the single page, else the page set's index.
std::optional<std::string> site_page(const std::vector<PlannedOutput>& planned) {
  for (const OutputId id : {OutputId::page, OutputId::page_set}) {
    const auto page = std::find_if(planned.begin(), planned.end(),
                                   [&](const PlannedOutput& output) { return output.kind->id == id; });
    if (page != planned.end()) return page->path;
  }
  return std::nullopt;
}

std::unique_ptr<publish::Output> make_feed(publish::TextOut& out, const MakeContext& made) {
  const CommandLine& line = made.run.line;
  const std::string& feed_path = made.path;
  // The feed's own address: beside the page as the page reaches it, or, where the page
  // cannot reach it, by its name beside the page.
  std::optional<std::string> self;
  if (const std::optional<std::string> page = site_page(made.planned)) self = publish::relative_link(*page, feed_path);
  if (!self) self = publish::relative_link("", feed_path.substr(host::dos_folder_of(feed_path).size()));
  publish::FeedLinks links{.site = line.site,
                           .page_set = !line.html_path && line.html_pages_path,
                           .rows_per_page = publish::PageSet::kRowsPerPage,
                           .self = self.value_or(std::string())};
  return std::make_unique<publish::AtomFeed>(out, page_title(line), made.run.seen.feed_id(), std::move(links),
                                             made.run.facts);
}

std::unique_ptr<publish::Output> make_state(publish::TextOut& out, const MakeContext& made) {
  return std::make_unique<StateOutput>(out, made.run.seen);
}

// Every kind, in the order a run's outputs are put in place: the listing first, the page
// set's index after the single files it links, the state last. The big exports make their
// text beside the walk; the listing, the state and the small outputs in it. Only what a
// browser shows as it is gets a page's link: the code page 437 files are the BBS's.
constexpr OutputKind kKinds[] = {
    {OutputId::listing, nullptr, nullptr, Thread::walk, Encoding::as_made, make_listing},
    {OutputId::json, &CommandLine::json_path, "JSON", Thread::aside, Encoding::as_made, make_json},
    {OutputId::page, &CommandLine::html_path, nullptr, Thread::aside, Encoding::as_made, make_page},
    // The UTF-8 copy is the listing, its bytes turned into glyphs on their way out.
    {OutputId::utf8_copy, &CommandLine::utf8_path, "The listing (UTF-8)", Thread::aside, Encoding::utf8_of_cp437,
     make_listing},
    {OutputId::page_set, &CommandLine::html_pages_path, nullptr, Thread::walk, Encoding::as_made, nullptr},
    {OutputId::new_files, &CommandLine::new_path, nullptr, Thread::walk, Encoding::as_made, make_new_files},
    {OutputId::bulletin, &CommandLine::bulletin_path, nullptr, Thread::walk, Encoding::as_made, make_bulletin},
    {OutputId::feed, &CommandLine::atom_path, "New files (Atom feed)", Thread::walk, Encoding::as_made, make_feed},
    {OutputId::state, &CommandLine::state_path, nullptr, Thread::walk, Encoding::as_made, make_state},
};

}  // namespace

std::vector<PlannedOutput> planned_outputs(const CommandLine& line, const std::string& listing_path) {
  std::vector<PlannedOutput> planned;
  for (const OutputKind& kind : kKinds) {
    if (kind.option == nullptr ? listing_path.empty() : !(line.*kind.option)) continue;
    PlannedOutput& output = planned.emplace_back();
    output.kind = &kind;
    if (kind.option == nullptr) {
      output.path = listing_path;
    } else if (kind.id == OutputId::page_set) {
      output.folder = host::dos_path_from_argument(*(line.*kind.option));
      output.path = FolderOfPages(output.folder).path_of("index.html");
    } else {
      output.path = host::dos_path_from_argument(*(line.*kind.option));
    }
  }
  return planned;
}

publish::PageHead page_head(const RunContext& run, const std::vector<PlannedOutput>& planned,
                            std::string_view page_path) {
  publish::PageHead head{page_title(run.line), {}, run.facts.generated, run.facts.new_days, std::nullopt,
                         std::nullopt, run.line.download};
  for (const PlannedOutput& other : planned) {
    const std::optional<std::string> href = publish::relative_link(page_path, other.path);
    if (other.path == page_path || !href) continue;
    if (other.kind->link_text != nullptr) head.outputs.push_back({*href, other.kind->link_text});
    if (other.kind->id == OutputId::feed) {
      head.feed = *href;
      // The page lists the newest new files; the feed, the newest of them, is where a
      // browser finds more (NEWFILES, which holds them all, is code page 437: the BBS's).
      head.all_new_files = publish::PageLink{*href, other.kind->link_text};
    }
  }
  return head;
}

}  // namespace lister
