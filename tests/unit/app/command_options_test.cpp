#include <gtest/gtest.h>

#include "app/command_options.h"

namespace {

using Action = ToolRequest::Action;
using Words = std::vector<std::string>;

TEST(ParseArguments, OptionsBeforeDoubleDashAndPathsEverywhere) {
  struct {
    Words arguments;
    bool slash_help;
    Action action;
    Words paths;
  } cases[] = {
      {{"a.fsd"}, false, Action::kRun, {"a.fsd"}},
      {{"a.fsd", "b.fsd"}, false, Action::kRun, {"a.fsd", "b.fsd"}},
      {{}, false, Action::kRun, {}},
      {{"--help"}, false, Action::kHelp, {}},
      {{"a.fsd", "-h"}, false, Action::kHelp, {"a.fsd"}},
      {{"--version", "a.fsd"}, false, Action::kVersion, {"a.fsd"}},
      {{"--version", "-h"}, false, Action::kVersion, {}},
      {{"-h", "--version"}, false, Action::kHelp, {}},
      // "--" ends the options and is no path; a second one is a path.
      {{"--", "-h", "--"}, false, Action::kRun, {"-h", "--"}},
      {{"-h", "--", "--version"}, false, Action::kHelp, {"--version"}},
      // What is no option is a path, a mistyped option too.
      {{"-x", "--HELP", "-help", "---help", "-"}, false, Action::kRun,
       {"-x", "--HELP", "-help", "---help", "-"}},
      {{"/?"}, false, Action::kRun, {"/?"}},
      {{"/?"}, true, Action::kHelp, {}},
      {{"--", "/?"}, true, Action::kRun, {"/?"}},
      {{"/h", "-?"}, true, Action::kRun, {"/h", "-?"}},
  };
  for (const auto& c : cases) {
    ToolRequest request = ParseArguments(c.arguments, c.slash_help);
    std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(request.action, c.action) << shown;
    EXPECT_EQ(request.paths, c.paths) << shown;
  }
}

}  // namespace
