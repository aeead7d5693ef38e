// The arguments as a POSIX system hands them over.

#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace {

// The program name is not returned and empty strings are dropped, so with argc 2 only the program
// name and an empty argument are seen, and the result is empty.
TEST(CommandLineArguments, SkipsEmptyArguments) {
  char program[] = "fsdpack", empty[] = "", first[] = "a.fsd", second[] = "b.fsd";
  char* argv[] = {program, empty, first, second, nullptr};
  EXPECT_EQ(CommandLineArguments(4, argv), (std::vector<std::string>{"a.fsd", "b.fsd"}));
  EXPECT_TRUE(CommandLineArguments(2, argv).empty());
}

// What a terminal inserts for a dropped file, and what a user types.
TEST(SplitTypedLine, AsAShellSplitsWords) {
  using Words = std::vector<std::string>;
  // Single quotes keep text literally and backslashes escape outside quotes. A quote can be
  // closed, escaped and reopened to form one word. In double quotes a backslash escapes a quote
  // but stays before x. Empty quotes give no word, and an open quote runs to the line's end.
  struct {
    const char* line;
    Words words;
  } cases[] = {
      {"data.fsd", {"data.fsd"}},
      {"'/home/me/my game/data.fsd' ", {"/home/me/my game/data.fsd"}},
      {"/home/me/my\\ game/data.fsd", {"/home/me/my game/data.fsd"}},
      {"'/a b/one.fsd' '/a b/two.fsd'", {"/a b/one.fsd", "/a b/two.fsd"}},
      {"\"my data.fsd\" b.fsd\r", {"my data.fsd", "b.fsd"}},
      {"'it'\\''s.fsd'", {"it's.fsd"}},
      {"\"a \\\"q\\\" \\x.fsd\"", {"a \"q\" \\x.fsd"}},
      {"back\\\\slash.fsd", {"back\\slash.fsd"}},
      {"'' \"\"  \t", {}},
      {"'unterminated quote", {"unterminated quote"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTypedLine(c.line), c.words) << c.line;
}

}  // namespace
