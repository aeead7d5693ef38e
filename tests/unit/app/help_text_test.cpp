/*
 * Checks each tool's help text against a terminal's width and the options that tool takes.
 */
#include <gtest/gtest.h>

#include "app/help_text.h"

namespace {

// --help keeps to a terminal's 80 columns, and names every option.
TEST(HelpText, KeepsToEightyColumnsAndNamesEveryOption) {
  struct {
    std::string text;
    std::vector<const char*> options;
  } helps[] = {
      {PackHelp(false), {"--list", "--dry-run", "--check", "--json", "--entries", "--verbose"}},
      {PackHelp(true), {"/?"}},
      {UnpackHelp(false), {"--list", "--json", "--entries", "--verbose"}},
  };
  for (const auto& help : helps) {
    size_t start = 0;
    // Lines are measured in bytes without their newline; the last line must end in one too, or the
    // ASSERT fails.
    while (start < help.text.size()) {
      size_t end = help.text.find('\n', start);
      ASSERT_NE(end, std::string::npos) << "every line ends";
      EXPECT_LE(end - start, 80u) << help.text.substr(start, end - start);
      start = end + 1;
    }
    for (const char* option : help.options)
      EXPECT_NE(help.text.find(option), std::string::npos) << option;
  }
}

}  // namespace
