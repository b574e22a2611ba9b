#include "lister/command_line.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "host/command_line.h"
#include "host/diagnostic.h"
#include "publish/page_markup.h"
#include "publish/text.h"

namespace lister {
namespace {

/// One option of the command line, and its lines in the help text. A value option takes
/// "=VALUE" into its field, a switch sets its flag; any other answers at once with its
/// action (help, version).
struct Option {
  std::string_view name;
  std::optional<std::string> CommandLine::*value = nullptr;
  Action action = Action::list;
  bool listing_only = false;  // about the listing run, which /C is not
  bool CommandLine::*flag = nullptr;
  std::string_view shown = {};  // the help's left column: "--json=PATH"; empty for an alias
  std::string_view help = {};   // its right column, lines ended by "\n"
  bool path = false;            // its value is a path to write
};

constexpr Option kOptions[] = {
    {"--json", &CommandLine::json_path, Action::list, true, nullptr, "--json=PATH",
     "also write the file list as JSON, for scripts\n", true},
    {"--html", &CommandLine::html_path, Action::list, true, nullptr, "--html=PATH", "also write it as a web page\n",
     true},
    {"--html-pages", &CommandLine::html_pages_path, Action::list, true, nullptr, "--html-pages=FOLDER",
     "also write it as a set of web pages in FOLDER,\nfor a big board\n", true},
    {"--utf8", &CommandLine::utf8_path, Action::list, true, nullptr, "--utf8=PATH",
     "also write the listing as UTF-8 text\n", true},
    {"--title", &CommandLine::title, Action::list, true, nullptr, "--title=TEXT",
     "the web page's title (default \"File listing\")\n"},
    {"--state", &CommandLine::state_path, Action::list, true, nullptr, "--state=PATH",
     "keep in PATH when each file was first seen (its first run\n"
     "makes the baseline: no file is new then)\n", true},
    {"--new", &CommandLine::new_path, Action::list, true, nullptr, "--new=PATH",
     "also write NEWFILES, the new files as the listing lists them\n", true},
    {"--atom", &CommandLine::atom_path, Action::list, true, nullptr, "--atom=PATH",
     "also write an Atom feed of the new files\n", true},
    {"--bulletin", &CommandLine::bulletin_path, Action::list, true, nullptr, "--bulletin=PATH",
     "also write the newest new files as an ANSI bulletin for\n"
     "the BBS's callers (code page 437; needs --state)\n", true},
    {"--new-days", &CommandLine::new_days_text, Action::list, true, nullptr, "--new-days=N",
     "a file is new when first seen less than N days ago (1 to\n"
     "3650, default 7); --new, --atom and --new-days need --state\n"},
    {"--site", &CommandLine::site, Action::list, true, nullptr, "--site=URL",
     "the address at which the page is published, for the feed:\n"
     "an absolute http: or https: URL, without a #fragment\n"},
    {"--download", &CommandLine::download, Action::list, true, nullptr, "--download=URL",
     "link each file name on the page to URL, in which {dir}\n"
     "is the area's .DIR name, {name} the file's, {area} its number\n"},
    {"--check", nullptr, Action::list, true, &CommandLine::check, "--check",
     "check CONFIG, the files it names and the outputs' folders;\n"
     "write and change nothing, tell every problem found\n"},
    {"--quiet", nullptr, Action::list, true, &CommandLine::quiet, "--quiet",
     "no warnings (areas skipped, lines not read), only failures\n"},
    {"--keep-going", nullptr, Action::list, true, &CommandLine::keep_going, "--keep-going",
     "list every area that can be listed: an area whose .DIR file\n"
     "cannot be read is left out with a warning, and the exit code\n"
     "is 3 (--check: the warning, and 0)\n"},
    {"--help", nullptr, Action::help, false, nullptr, "--help, -h, /?", "show this help\n"},
    {"-h", nullptr, Action::help},
    {"/?", nullptr, Action::help},
    {"--version", nullptr, Action::version, false, nullptr, "--version", "show the version\n"},
};

constexpr std::string_view kHelpStart =
    "Usage: veldrin [OPTIONS] CONFIG\n"
    "       veldrin /C\n"
    "Writes the file listing that the configuration file CONFIG describes, and\n"
    "shows its progress on the console. /C (or /c) writes a configuration file\n"
    "by dialogue instead.\n"
    "\n"
    "Options, before or after CONFIG:\n";

constexpr std::string_view kHelpEnd =
    "  --              end of the options: the next argument is CONFIG\n"
    "\n"
    "The listing and every file of the options are replaced only when the run\n"
    "succeeds; until then the previous ones stay.\n"
    "\n"
    "A failure is told on standard output as always, and on standard error with\n"
    "the path that was tried and the reason.\n"
    "\n"
    "Exit codes: 0 done (--check: a run would start cleanly); 1 a failure, or a\n"
    "mistyped command line, told on standard error; 3 done, with areas left out\n"
    "(--keep-going); 255 Ctrl-C in the dialogue's text questions; 128+N ended by\n"
    "signal N.\n";

// The help text, its options' lines made from the table.
std::string make_help() {
  constexpr std::size_t kHelpColumn = 18;
  std::string text(kHelpStart);
  for (const Option& option : kOptions) {
    if (option.shown.empty()) continue;
    std::string left(2, ' ');
    left += option.shown;
    left.resize(std::max(left.size() + 2, kHelpColumn), ' ');
    std::string_view help = option.help;
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
      text += left;
      text += help.substr(0, end + 1);
      left.assign(kHelpColumn, ' ');
    }
  }
  text += kHelpEnd;
  return text;
}

bool is_option(std::string_view arg) { return (arg.size() > 1 && arg[0] == '-') || arg == "/?"; }

bool is_configure_switch(std::string_view arg) { return arg == "/C" || arg == "/c"; }

ParsedCommandLine error(std::string what) { return {std::nullopt, "veldrin: " + what + "; see 'veldrin --help'"}; }

// What is wrong with the address of --site, or nothing: the feed gives it, and the links it
// makes of it, to every reader, so it must be an absolute http: or https: URL as RFC 3987
// writes one, with a host, and without a fragment (the links add their own).
std::optional<std::string> site_fault(std::string_view url) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::size_t scheme_end = 0;
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (url.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size(); ++i) same = same && lower(url[i]) == scheme[i];
    if (same) scheme_end = scheme.size();
  }
  if (scheme_end == 0) return "it is no absolute http: or https: URL";
  if (!publish::is_utf8(url)) return "it is not UTF-8 text";
  const auto hex = [&lower](char c) { return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f'); };
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (c == '#') return "a URL with a #fragment cannot take a link's own";
    if (c <= 0x20 || c == 0x7F || std::string_view("\"'<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
      return "a URL holds no blanks, quotes, control characters nor any of <>\\^`{|}";
    }
    if (c == '%' && (i + 2 >= url.size() || !hex(url[i + 1]) || !hex(url[i + 2]))) {
      return "a % in a URL starts two hex digits";
    }
  }
  std::string_view authority = url.substr(scheme_end, url.find_first_of("/?", scheme_end) - scheme_end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  authority = authority.substr(0, authority.starts_with('[') ? authority.find(']') + 1 : authority.rfind(':'));
  if (authority.empty()) return "the URL names no host";
  return std::nullopt;
}

const Option* find_option(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

ParsedCommandLine parse_command_line(std::span<const std::string> args) {
  CommandLine line;
  if (args.empty()) return {line, {}};
  bool options_ended = false;
  bool operand_seen = false;
  const std::string* listing_option = nullptr;  // the first one given, for the /C complaint
  for (const std::string& arg : args) {
    if (options_ended || !is_option(arg)) {
      // Only the first counts, as before options existed; the rest are ignored.
      if (!operand_seen) {
        operand_seen = true;
        line.action = is_configure_switch(arg) && !options_ended ? Action::configure : Action::list;
        line.config_path = arg;
      }
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const Option* option = find_option(name);
    if (option == nullptr) return error("unknown option " + host::quoted(arg));
    if (option->flag != nullptr) {
      if (equals != std::string::npos) return error("option " + host::quoted(name) + " takes no value");
      bool& flag = line.*(option->flag);
      if (flag) return error(host::quoted(arg) + " is given twice");
      flag = true;
      if (listing_option == nullptr) listing_option = &arg;
      continue;
    }
    if (option->value == nullptr) {
      if (equals != std::string::npos) return error("option " + host::quoted(name) + " takes no value");
      // Nothing else happens, so nothing else of the line is kept.
      CommandLine answer;
      answer.action = option->action;
      return {answer, {}};
    }
    if (equals == std::string::npos || equals + 1 == arg.size()) {
      return error("option " + host::quoted(name) + " needs a value: " + std::string(name) + "=...");
    }
    std::optional<std::string>& field = line.*(option->value);
    if (field) return error(host::quoted(arg) + ": " + std::string(name) + " is given twice");
    field = arg.substr(equals + 1);
    // Unquoted, C:\WWW\files.html reaches a Unix program as C:WWWfiles.html: written
    // there, it would leave the real page stale without a word.
    if (option->path && host::lost_its_backslashes(*field)) {
      return error(host::quoted(arg) + ": " + std::string(host::kLostBackslashesHint));
    }
    // The page is UTF-8: a title in another encoding cannot be shown as it was meant.
    if (option->value == &CommandLine::title && !publish::is_utf8(*field)) {
      return error(host::quoted(arg) + ": the title is not UTF-8 text");
    }
    if (option->value == &CommandLine::download) {
      if (const std::optional<std::string> fault = publish::download_template_fault(*field)) {
        return error(host::quoted(arg) + ": " + *fault);
      }
    }
    if (option->listing_only && listing_option == nullptr) listing_option = &arg;
  }
  if (line.new_days_text) {
    int days = 0;
    const std::string& text = *line.new_days_text;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (failed != std::errc() || end != text.data() + text.size() || days < 1 || days > kMostNewDays) {
      return error("--new-days takes a number of days from 1 to " + std::to_string(kMostNewDays) + ", not " +
                   host::quoted(text));
    }
    line.new_days = days;
  }
  if (line.site) {
    if (const std::optional<std::string> fault = site_fault(*line.site)) {
      return error(host::quoted("--site=" + *line.site) + ": " + *fault);
    }
  }
  if (!line.state_path) {
    for (const auto& [given, name] : {std::pair{&line.new_path, "--new"}, std::pair{&line.atom_path, "--atom"},
                                      std::pair{&line.bulletin_path, "--bulletin"},
                                      std::pair{&line.new_days_text, "--new-days"}}) {
      if (*given) return error(std::string(name) + " needs --state=PATH, where the first-seen times are kept");
    }
  }
  if (line.action == Action::configure && listing_option != nullptr) {
    return error(host::quoted(*listing_option) + " does not go with /C");
  }
  if (!operand_seen) return error("no configuration file named");
  return {line, {}};
}

std::string_view help_text() {
  static const std::string help = make_help();
  return help;
}

}  // namespace lister
