/*
 * Turns the arguments into one CommandLine or one line of error, and builds the help text from the
 * same table of options. The table ties option names to the members they fill or the action they
 * ask for; host::options::read goes through the arguments with it and hands what is no option to a
 * callback that settles the action and the configuration path. Rules that span several options are
 * checked after that reading, because options may come in any order.
 */
#include "lister/command_line.h"

#include <charconv>
#include <utility>

#include "host/diagnostic.h"
#include "host/option_parser.h"
#include "publish/page_markup.h"
#include "publish/text.h"

namespace lister {
namespace {

using host::options::Kind;
using Option = host::options::Option<CommandLine>;

// The page is UTF-8: a title in another encoding cannot be shown as it was meant.
std::optional<std::string> title_fault(std::string_view title) {
  if (publish::is_utf8(title)) return std::nullopt;
  return "the title is not UTF-8 text";
}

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
    // At most one scheme can match, since the two differ at index 4. scheme_end becomes 7 or 8,
    // and 0 is left to mean that neither was found.
    if (same) scheme_end = scheme.size();
  }
  if (scheme_end == 0) return "it is no absolute http: or https: URL";
  if (!publish::is_utf8(url)) return "it is not UTF-8 text";
  const auto hex = [&lower](char c) { return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f'); };
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (c == '#') return "a URL with a #fragment cannot take a link's own";
    // The bytes are compared unsigned, so those of a letter such as ä, 0x80 or above, pass here;
    // their encoding was checked before the loop.
    if (c <= 0x20 || c == 0x7F || std::string_view("\"'<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
      return "a URL holds no blanks, quotes, control characters nor any of <>\\^`{|}";
    }
    // The length is tested first, so no digit is looked for past the end: for the % that closes
    // "100%", i + 2 is already out of range and the URL is refused.
    if (c == '%' && (i + 2 >= url.size() || !hex(url[i + 1]) || !hex(url[i + 2]))) {
      return "a % in a URL starts two hex digits";
    }
  }
  std::string_view authority = url.substr(scheme_end, url.find_first_of("/?", scheme_end) - scheme_end);
  // The last @ ends the user part, which is no host: "user@:80" leaves ":80".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // Cuts off the port. An IPv6 host has colons of its own, so a bracketed one is kept up to its ]:
  // "[2001:db8::1]:81" gives "[2001:db8::1]". Without a ], npos + 1 wraps to 0 and nothing is
  // left, which is refused below.
  authority = authority.substr(0, authority.starts_with('[') ? authority.find(']') + 1 : authority.rfind(':'));
  if (authority.empty()) return "the URL names no host";
  return std::nullopt;
}

// A new option needs its member in CommandLine and a row here; its help line then follows from the
// row. Rows marked run_only do not go with /C, and a check returns what is wrong with a value, or
// nothing.
constexpr Option kOptions[] = {
    {.name = "--json", .kind = Kind::path, .help = "also write the file list as JSON, for scripts\n",
     .value_name = "PATH", .value = &CommandLine::json_path, .run_only = true},
    {.name = "--html", .kind = Kind::path, .help = "also write it as a web page\n", .value_name = "PATH",
     .value = &CommandLine::html_path, .run_only = true},
    {.name = "--html-pages", .kind = Kind::path, .help = "also write it as a set of web pages in FOLDER,\nfor a big board\n",
     .value_name = "FOLDER", .value = &CommandLine::html_pages_path, .run_only = true},
    {.name = "--utf8", .kind = Kind::path, .help = "also write the listing as UTF-8 text\n", .value_name = "PATH",
     .value = &CommandLine::utf8_path, .run_only = true},
    {.name = "--title", .kind = Kind::value, .help = "the web page's title (default \"File listing\")\n",
     .value_name = "TEXT", .value = &CommandLine::title, .run_only = true, .check = title_fault},
    {.name = "--state", .kind = Kind::path,
     .help = "keep in PATH when each file was first seen (its first run\n"
             "makes the baseline: no file is new then)\n",
     .value_name = "PATH", .value = &CommandLine::state_path, .run_only = true},
    {.name = "--new", .kind = Kind::path, .help = "also write NEWFILES, the new files as the listing lists them\n",
     .value_name = "PATH", .value = &CommandLine::new_path, .run_only = true},
    {.name = "--atom", .kind = Kind::path, .help = "also write an Atom feed of the new files\n", .value_name = "PATH",
     .value = &CommandLine::atom_path, .run_only = true},
    {.name = "--bulletin", .kind = Kind::path,
     .help = "also write the newest new files as an ANSI bulletin for\n"
             "the BBS's callers (code page 437; needs --state)\n",
     .value_name = "PATH", .value = &CommandLine::bulletin_path, .run_only = true},
    {.name = "--new-days", .kind = Kind::value,
     .help = "a file is new when first seen less than N days ago (1 to\n"
             "3650, default 7); --new, --atom and --new-days need --state\n",
     .value_name = "N", .value = &CommandLine::new_days_text, .run_only = true},
    {.name = "--site", .kind = Kind::value,
     .help = "the address at which the page is published, for the feed:\n"
             "an absolute http: or https: URL, without a #fragment\n",
     .value_name = "URL", .value = &CommandLine::site, .run_only = true, .check = site_fault},
    {.name = "--download", .kind = Kind::value,
     .help = "link each file name on the page to URL, in which {dir}\n"
             "is the area's .DIR name, {name} the file's, {area} its number\n",
     .value_name = "URL", .value = &CommandLine::download, .run_only = true,
     .check = publish::download_template_fault},
    {.name = "--check", .kind = Kind::flag,
     .help = "check CONFIG, the files it names and the outputs' folders;\n"
             "write and change nothing, tell every problem found\n",
     .flag = &CommandLine::check, .run_only = true},
    {.name = "--quiet", .kind = Kind::flag, .help = "no warnings (areas skipped, lines not read), only failures\n",
     .flag = &CommandLine::quiet, .run_only = true},
    {.name = "--keep-going", .kind = Kind::flag,
     .help = "list every area that can be listed: an area whose .DIR file\n"
             "cannot be read is left out with a warning, and the exit code\n"
             "is 3 (--check: the warning, and 0)\n",
     .flag = &CommandLine::keep_going, .run_only = true},
    {.name = "--help", .kind = Kind::answer, .help = "show this help\n", .answer = static_cast<int>(Action::help),
     .aliases = {"-h", "/?"}},
    {.name = "--version", .kind = Kind::answer, .help = "show the version\n", .answer = static_cast<int>(Action::version)},
    {.name = "--", .kind = Kind::end_of_options, .help = "end of the options: the next argument is CONFIG\n"},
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

constexpr std::size_t kHelpColumn = 18;

bool is_configure_switch(std::string_view arg) { return arg == "/C" || arg == "/c"; }

// The empty command line is what tells a caller that parsing failed; `what` carries neither the
// program name nor a full stop, as both ends are added here.
ParsedCommandLine error(std::string what) { return {std::nullopt, "veldrin: " + what + "; see 'veldrin --help'"}; }

}  // namespace

ParsedCommandLine parse_command_line(std::span<const std::string> args) {
  CommandLine line;
  if (args.empty()) return {line, {}};
  bool operand_seen = false;
  // Only the first operand counts, as before options existed; the rest are ignored.
  const auto operand = [&](const std::string& arg, bool options_ended) {
    if (!operand_seen) {
      operand_seen = true;
      // After "--" even /C is a file name, so the dialogue starts only while options are still
      // being read. config_path is set in both cases, and holds "/C" for the dialogue.
      line.action = is_configure_switch(arg) && !options_ended ? Action::configure : Action::list;
      line.config_path = arg;
    }
    return std::string();
  };
  const host::options::Reading reading = host::options::read<CommandLine>(args, kOptions, line, operand);
  // A fresh CommandLine drops whatever earlier options had filled in, so "--json=a --help" gives
  // the same result as "--help" alone.
  if (reading.answer) {
    CommandLine answer;
    answer.action = static_cast<Action>(*reading.answer);
    return {answer, {}};
  }
  if (!reading.error.empty()) return error(reading.error);
  if (line.new_days_text) {
    int days = 0;
    const std::string& text = *line.new_days_text;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), days);
    // from_chars takes neither a leading blank nor a plus sign and stops at the first byte that is
    // no digit, so "7d" fails on the end pointer, a number too big for int on the error code, and
    // "0" or "-3" on the range.
    if (failed != std::errc() || end != text.data() + text.size() || days < 1 || days > kMostNewDays) {
      return error("--new-days takes a number of days from 1 to " + std::to_string(kMostNewDays) + ", not " +
                   host::quoted(text));
    }
    line.new_days = days;
  }
  // The text of --new-days is tested, not new_days, which holds 7 even when the option was not
  // given. With several of these options present, the first in this order is named.
  if (!line.state_path) {
    for (const auto& [given, name] : {std::pair{&line.new_path, "--new"}, std::pair{&line.atom_path, "--atom"},
                                      std::pair{&line.bulletin_path, "--bulletin"},
                                      std::pair{&line.new_days_text, "--new-days"}}) {
      if (*given) return error(std::string(name) + " needs --state=PATH, where the first-seen times are kept");
    }
  }
  // Comes after the --state rule, so "/C --new=x" is told of the missing --state first.
  if (line.action == Action::configure && reading.first_run_only) {
    return error(host::quoted(*reading.first_run_only) + " does not go with /C");
  }
  // Reached with options alone, or with a bare "--": the action is still usage here, but arguments
  // were given, so it is an error.
  if (!operand_seen) return error("no configuration file named");
  return {line, {}};
}

std::string_view help_text() {
  // Built on the first call and kept until the program ends, so the returned view stays valid.
  static const std::string help =
      std::string(kHelpStart) + host::options::help_lines<CommandLine>(kOptions, kHelpColumn) + std::string(kHelpEnd);
  return help;
}

}  // namespace lister
