// The system's error texts as the reports use them.

#include <gtest/gtest.h>

#include "platform/system_error.h"

namespace {

TEST(TrimErrorText, DropsTrailingBlanksLineEndsAndPeriods) {
  EXPECT_EQ(TrimErrorText("The system cannot find the file specified. \r\n"),
            "The system cannot find the file specified");
  EXPECT_EQ(TrimErrorText("No such file or directory"), "No such file or directory");
  EXPECT_EQ(TrimErrorText(". .\n"), "");
}

}  // namespace
