/*
 * Tests ParseArguments against tables of command lines, checking the action, mode, flags and paths
 * it returns, or the message of a usage error. Every case runs under one of three AcceptedOptions
 * values, and a failed check prints the case's arguments.
 */
#include <gtest/gtest.h>

#include "app/command_options.h"

namespace {

using Action = ToolRequest::Action;
using Mode = ToolRequest::Mode;
using Words = std::vector<std::string>;

// From the cases, the first flag makes "/?" a help request and the second admits --dry-run and
// --check; kUnpack admits neither.
const AcceptedOptions kPack{false, true};
const AcceptedOptions kUnpack{false, false};
const AcceptedOptions kPackOnWindows{true, true};

TEST(ParseArguments, OptionsBeforeDoubleDashAndPathsEverywhere) {
  // Options and paths mix in any order. Of --help and --version, the one that comes first decides,
  // and the paths are still returned.
  struct {
    Words arguments;
    AcceptedOptions accepted;
    Action action;
    Words paths;
  } cases[] = {
      {{"a.fsd"}, kPack, Action::kRun, {"a.fsd"}},
      {{"a.fsd", "b.fsd"}, kPack, Action::kRun, {"a.fsd", "b.fsd"}},
      {{}, kPack, Action::kRun, {}},
      {{"--help"}, kPack, Action::kHelp, {}},
      {{"a.fsd", "-h"}, kPack, Action::kHelp, {"a.fsd"}},
      {{"--version", "a.fsd"}, kPack, Action::kVersion, {"a.fsd"}},
      {{"--version", "-h"}, kPack, Action::kVersion, {}},
      {{"-h", "--version"}, kPack, Action::kHelp, {}},
      // "--" ends the options and is no path; a second one is a path.
      {{"--", "-h", "--"}, kPack, Action::kRun, {"-h", "--"}},
      {{"-h", "--", "--version"}, kPack, Action::kHelp, {"--version"}},
      {{"--", "-x.fsd", "-"}, kPack, Action::kRun, {"-x.fsd", "-"}},
      {{"/?"}, kPack, Action::kRun, {"/?"}},
      {{"/?"}, kPackOnWindows, Action::kHelp, {}},
      {{"--", "/?"}, kPackOnWindows, Action::kRun, {"/?"}},
      {{"/h"}, kPackOnWindows, Action::kRun, {"/h"}},
  };
  for (const auto& c : cases) {
    ToolRequest request = ParseArguments(c.arguments, c.accepted);
    std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(request.action, c.action) << shown;
    EXPECT_EQ(request.paths, c.paths) << shown;
  }
}

// An argument that begins with "-" and is none of the tool's options, or
// options that do not go together, are a usage error, whatever comes before
// them: the run reads nothing.
TEST(ParseArguments, UnknownOptionsAndWrongCombinationsAreUsageErrors) {
  // A usage error wins over a --help before it, as "--help" then "-q" shows; a lone "-" counts as
  // an option, not a path.
  struct {
    Words arguments;
    AcceptedOptions accepted;
    std::string wrong;
  } cases[] = {
      {{"-q"}, kPack, "unknown option '-q'"},
      {{"a.fsd", "--verbos"}, kPack, "unknown option '--verbos'"},
      {{"--hel", "a.fsd"}, kPack, "unknown option '--hel'"},
      {{"-?"}, kPackOnWindows, "unknown option '-?'"},
      {{"-"}, kPack, "unknown option '-'"},
      {{"-x.fsd"}, kPack, "unknown option '-x.fsd'"},
      {{"--help", "-q"}, kPack, "unknown option '-q'"},
      {{"--dry-run", "a.fsd"}, kUnpack, "unknown option '--dry-run'"},
      {{"--check"}, kUnpack, "unknown option '--check'"},
      {{"--list", "--check"}, kPack, "'--check' cannot go with another of --list, --dry-run and --check"},
      {{"--json", "a.fsd"}, kPack, "'--json' goes with --list, --dry-run or --check"},
      {{"--json"}, kUnpack, "'--json' goes with --list"},
      {{"--entries", "0A", "a.fsd"}, kPack, "'--entries' goes with --list or --dry-run"},
      {{"--check", "--entries=0A"}, kPack, "'--entries' goes with --list or --dry-run"},
      {{"-l", "--entries"}, kUnpack, "'--entries' needs a list of entries, such as 0A,10-1F"},
  };
  for (const auto& c : cases) {
    ToolRequest request = ParseArguments(c.arguments, c.accepted);
    std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(request.action, Action::kUsageError) << shown;
    EXPECT_EQ(request.wrong, c.wrong) << shown;
  }
}

TEST(ParseArguments, ModesAndTheirOptions) {
  // -l and -n stand for --list and --dry-run, and a repeated mode is accepted. --entries takes its
  // list as the next argument or after "=", kept as written; for unpack it also goes with a plain
  // run.
  struct {
    Words arguments;
    AcceptedOptions accepted;
    Mode mode;
    bool json;
    std::string entries;
    Words paths;
  } cases[] = {
      {{"-l", "a.fsd"}, kPack, Mode::kList, false, "", {"a.fsd"}},
      {{"a.fsd", "--list", "--json"}, kUnpack, Mode::kList, true, "", {"a.fsd"}},
      {{"-n", "--entries", "0a,10-1F", "a.fsd"}, kPack, Mode::kDryRun, false, "0a,10-1F", {"a.fsd"}},
      {{"--dry-run", "--json", "--dry-run"}, kPack, Mode::kDryRun, true, "", {}},
      {{"--check", "a.fsd", "b.fsd"}, kPack, Mode::kCheck, false, "", {"a.fsd", "b.fsd"}},
      {{"--entries=05", "a.fsd"}, kUnpack, Mode::kRun, false, "05", {"a.fsd"}},
      {{"--list", "--", "--json"}, kPack, Mode::kList, false, "", {"--json"}},
  };
  for (const auto& c : cases) {
    ToolRequest request = ParseArguments(c.arguments, c.accepted);
    std::string shown = testing::PrintToString(c.arguments);
    // The usage message is printed too, to show why a case that should run did not.
    EXPECT_EQ(request.action, Action::kRun) << shown << " " << request.wrong;
    EXPECT_EQ(request.mode, c.mode) << shown;
    EXPECT_EQ(request.json, c.json) << shown;
    EXPECT_EQ(request.entries, c.entries) << shown;
    EXPECT_EQ(request.paths, c.paths) << shown;
  }
}

}  // namespace
