/*
 * Pins down how veldrin's arguments are read: which command lines are accepted and what they
 * become, which are refused and in what words, and what the help text must mention. The cases
 * stand in tables, and a loop parses each one under a trace that shows its arguments. Accepted
 * lines are compared as whole CommandLine values and mistyped ones by their exact message, so a
 * change of wording in the option reader or in a value check shows up here too.
 */
#include "lister/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lister {
namespace {

// Takes a vector so that a test can write its arguments as a braced list, which a span of const
// strings does not accept directly.
ParsedCommandLine parse(const std::vector<std::string>& args) { return parse_command_line(args); }

// The members not set here keep their defaults, so a test names just what its options should
// change.
CommandLine listing(std::string config) {
  CommandLine line;
  line.action = Action::list;
  line.config_path = std::move(config);
  return line;
}

// `want` is compared through the defaulted operator==, which covers each member: an option that
// also changed some other field would fail the case.
struct GoodCase {
  std::vector<std::string> args;
  CommandLine want;
};

TEST(CommandLine, OptionsStandBeforeOrAfterTheConfigurationFile) {
  CommandLine all = listing("LISTER.CFG");
  all.json_path = "a.json";
  all.html_path = "C:\\WWW\\files.html";
  all.utf8_path = "b.txt";
  // The two escaped bytes are the UTF-8 form of ü; the same title in a one-byte code page would be
  // refused by the check on --title.
  all.title = "Die Dateien f\xC3\xBCr alle";
  CommandLine dash_config = listing("-odd.cfg");
  // Stays "x": the later "--json=y" stands behind "--" and is a second operand, so it is ignored
  // rather than reported as given twice.
  dash_config.json_path = "x";
  CommandLine configure;
  configure.action = Action::configure;
  // The switch is kept as it was typed, small letter included, because the parser stores the first
  // operand whatever the action is.
  configure.config_path = "/c";
  CommandLine help;
  help.action = Action::help;
  CommandLine version;
  version.action = Action::version;
  CommandLine equals_in_value = listing("L.CFG");
  // The first = ends the option's name, and a later one belongs to the value.
  equals_in_value.title = "a=b";
  CommandLine checked = listing("L.CFG");
  checked.check = true;
  checked.quiet = true;
  checked.json_path = "a.json";
  CommandLine download = listing("L.CFG");
  // The scheme in capitals and the placeholders come through unchanged: parsing checks the
  // template but fills nothing in.
  download.download = "HTTPS://bbs.example/f/{dir}/{name}?area={area}&x=%2F";

  const GoodCase cases[] = {
      {{}, CommandLine{}},  // no argument: the usage text, as always
      {{"LISTER.CFG"}, listing("LISTER.CFG")},
      {{"LISTER.CFG", "more", "--"}, listing("LISTER.CFG")},  // later operands ignored
      {{"--json=a.json", "LISTER.CFG", "--html=C:\\WWW\\files.html", "--utf8=b.txt", "--title=Die Dateien f\xC3\xBCr alle"},
       all},
      {{"--json=x", "--", "-odd.cfg", "--json=y"}, dash_config},  // after "--" nothing is an option
      {{"--title=a=b", "L.CFG"}, equals_in_value},
      {{"--quiet", "L.CFG", "--json=a.json", "--check"}, checked},
      {{"--download=HTTPS://bbs.example/f/{dir}/{name}?area={area}&x=%2F", "L.CFG"}, download},
      {{"/c", "--", "whatever"}, configure},
      {{"/CX"}, listing("/CX")},
      {{"-"}, listing("-")},
      {{"--", "/C"}, listing("/C")},  // a file named /C, asked for as a file
      {{"LISTER.CFG", "--help"}, help},
      {{"-h"}, help},
      {{"/?", "--bogus"}, help},  // answered where it stands
      {{"/C", "--version"}, version},
      {{"--help", "--json=a", "/C"}, help},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParsedCommandLine parsed = parse(c.args);
    // Must be an ASSERT, since the next line dereferences the optional. It ends the whole test, so
    // the cases after a refused one are not tried.
    ASSERT_TRUE(parsed.command_line.has_value()) << parsed.error;
    EXPECT_EQ(*parsed.command_line, c.want);
  }
}

// The message is the complete line, with the program's name before it and the pointer to --help
// after it.
struct BadCase {
  std::vector<std::string> args;
  std::string_view message;
};

// The first fault met is the one told: "--bogus" before "--help" is an error, while "/?" before
// "--bogus" in the table of good cases gives the help. A run option beside /C is refused in either
// order, and the message quotes the argument as given, value included.
TEST(CommandLine, AMistypedCommandLineIsNamedInOneLine) {
  const BadCase cases[] = {
      {{"--jsn=a", "L.CFG"}, "veldrin: unknown option '--jsn=a'; see 'veldrin --help'"},
      {{"L.CFG", "-x"}, "veldrin: unknown option '-x'; see 'veldrin --help'"},
      {{"--json", "L.CFG"}, "veldrin: option '--json' needs a value: --json=PATH; see 'veldrin --help'"},
      {{"L.CFG", "--html="}, "veldrin: option '--html' needs a value: --html=PATH; see 'veldrin --help'"},
      {{"--title=", "L.CFG"}, "veldrin: option '--title' needs a value: --title=TEXT; see 'veldrin --help'"},
      {{"--utf8=a", "L.CFG", "--utf8=a"}, "veldrin: '--utf8=a': --utf8 is given twice; see 'veldrin --help'"},
      {{"--json=a", "/C"}, "veldrin: '--json=a' does not go with /C; see 'veldrin --help'"},
      {{"/c", "--title=T"}, "veldrin: '--title=T' does not go with /C; see 'veldrin --help'"},
      {{"--version=2"}, "veldrin: option '--version' takes no value; see 'veldrin --help'"},
      {{"--check=yes", "L.CFG"}, "veldrin: option '--check' takes no value; see 'veldrin --help'"},
      {{"--quiet", "L.CFG", "--quiet"}, "veldrin: '--quiet' is given twice; see 'veldrin --help'"},
      {{"/C", "--check"}, "veldrin: '--check' does not go with /C; see 'veldrin --help'"},
      {{"--json=a"}, "veldrin: no configuration file named; see 'veldrin --help'"},
      {{"--"}, "veldrin: no configuration file named; see 'veldrin --help'"},
      // An argument with an escape sequence in it cannot drive the terminal it is shown on.
      {{"--\x1B[2J"}, "veldrin: unknown option '--?[2J'; see 'veldrin --help'"},
      {{"--json=a", "--bogus", "--help"}, "veldrin: unknown option '--bogus'; see 'veldrin --help'"},
      // A download link's template: an absolute URL that a page's attribute holds as it is.
      {{"--download=files/{name}", "L.CFG"},
       "veldrin: '--download=files/{name}': not an absolute http:, https: or ftp: URL; see 'veldrin --help'"},
      {{"--download=javascript:alert({name})", "L.CFG"},
       "veldrin: '--download=javascript:alert({name})': not an absolute http:, https: or ftp: URL; see 'veldrin --help'"},
      {{"--download=https:///{name}", "L.CFG"},
       "veldrin: '--download=https:///{name}': not an absolute http:, https: or ftp: URL; see 'veldrin --help'"},
      {{"--download=ftp://b/{Name}", "L.CFG"},
       "veldrin: '--download=ftp://b/{Name}': a \"{\" that begins none of {dir}, {name} and {area}; see 'veldrin "
       "--help'"},
      {{"--download=http://b/{name}#top", "L.CFG"},
       "veldrin: '--download=http://b/{name}#top': a URL with a fragment (\"#\"); see 'veldrin --help'"},
      {{"--download=http://b/a\"b/{name}", "L.CFG"},
       "veldrin: '--download=http://b/a\"b/{name}': a character that a URL cannot hold as it is (a blank, a quote, "
       "\"<\", \">\", \"\\\", a brace...); see 'veldrin --help'"},
      {{"--download=http://b/x y/{name}", "L.CFG"},
       "veldrin: '--download=http://b/x y/{name}': a character that a URL cannot hold as it is (a blank, a quote, "
       "\"<\", \">\", \"\\\", a brace...); see 'veldrin --help'"},
      {{"--download=http://b/%zz/{name}", "L.CFG"},
       "veldrin: '--download=http://b/%zz/{name}': a \"%\" that is not %XX; see 'veldrin --help'"},
      {{"--download=http://b/{dir}/", "L.CFG"},
       "veldrin: '--download=http://b/{dir}/': no {name}: every file would have the same link; see 'veldrin --help'"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParsedCommandLine parsed = parse(c.args);
    EXPECT_FALSE(parsed.command_line.has_value());
    EXPECT_EQ(parsed.error, c.message);
  }
}

TEST(CommandLine, TheSiteIsAnAbsoluteWebAddressWithoutAFragment) {
  // These cover a port, a query, capitals in the scheme, a user part before a bracketed IPv6 host,
  // and letters beyond ASCII, which the check lets through as UTF-8.
  for (const char* good : {"https://bbs.example/files.html", "http://bbs.example", "HTTPS://BBS.example:8080/a/?q=1&r=%2F",
                           "https://user@[2001:db8::1]:81/", "https://bbs.example/d\xC3\xA4teien/"}) {
    const ParsedCommandLine parsed = parse({"L.CFG", std::string("--site=") + good});
    ASSERT_TRUE(parsed.command_line.has_value()) << good << ": " << parsed.error;
    // The address is stored byte for byte, with neither its case nor its escapes normalized.
    EXPECT_EQ(parsed.command_line->site, good);
  }
  // Here `fault` is just the reason; the text around it comes from the option reader and is not
  // compared. The last three addresses show the ways to have no host: nothing after the scheme, a
  // path at once, and a user and port with nothing between them.
  const struct {
    const char* site;
    const char* fault;
  } cases[] = {
      {"not a url", "it is no absolute http: or https: URL"},
      {"javascript:alert(1)", "it is no absolute http: or https: URL"},
      {"ftp://bbs.example/", "it is no absolute http: or https: URL"},
      {"//bbs.example/files.html", "it is no absolute http: or https: URL"},
      {"https://bbs.example/files.html#top", "a URL with a #fragment cannot take a link's own"},
      {"https://bbs.example/my files.html", "a URL holds no blanks, quotes, control characters nor any of <>\\^`{|}"},
      {"https://bbs.example/\"onclick=\"x", "a URL holds no blanks, quotes, control characters nor any of <>\\^`{|}"},
      {"https://bbs.example/it's", "a URL holds no blanks, quotes, control characters nor any of <>\\^`{|}"},
      {"https://bbs.example/<b>", "a URL holds no blanks, quotes, control characters nor any of <>\\^`{|}"},
      {"https://bbs.example/100%", "a % in a URL starts two hex digits"},
      {"https://bbs.example/\xFF", "it is not UTF-8 text"},
      {"https://", "the URL names no host"},
      {"https:///files.html", "the URL names no host"},
      {"https://user@:80/", "the URL names no host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    const ParsedCommandLine parsed = parse({"L.CFG", std::string("--site=") + c.site});
    EXPECT_FALSE(parsed.command_line.has_value());
    // The message is shown as one line, so it must hold no line end, whatever the address was.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    EXPECT_NE(parsed.error.find(c.fault), std::string::npos) << parsed.error;
  }
}

TEST(CommandLine, TheHelpNamesEveryOptionTheDialogueAndTheExitCodes) {
  const std::string help(help_text());
  // The two blanks in "--  " matter: a bare "--" would be found at the start of any long option,
  // while this finds the row for the end of the options, padded up to its help text.
  for (const char* word : {"--json=PATH", "--html=PATH", "--utf8=PATH", "--title=TEXT", "--download=URL", "--help", "-h", "/?",
                           "--version", "--  ", "/C", "Exit codes", "255"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  // A caller can print the text as it is, without adding a line end.
  EXPECT_EQ(help.back(), '\n');
}

}  // namespace
}  // namespace lister
