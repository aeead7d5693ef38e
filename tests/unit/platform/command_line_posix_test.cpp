// The arguments as a POSIX system hands them over.

#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace {

TEST(CommandLineArguments, SkipsEmptyArguments) {
  char program[] = "fsdpack", empty[] = "", first[] = "a.fsd", second[] = "b.fsd";
  char* argv[] = {program, empty, first, second, nullptr};
  EXPECT_EQ(CommandLineArguments(4, argv), (std::vector<std::string>{"a.fsd", "b.fsd"}));
  EXPECT_TRUE(CommandLineArguments(2, argv).empty());
}

}  // namespace
