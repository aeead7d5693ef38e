// The report that ends a failed run.

#include <gtest/gtest.h>

#include "app/failure_report.h"

namespace {

// The address is padded to eight upper-case hex digits, lines end in CR LF with an empty line
// after, and an empty message still leaves its own empty line.
TEST(FailureReport, AddsThePeriodOnlyWhenMissing) {
  EXPECT_EQ(FailureReport("EReadError", "fsdpack", 0x1A2B, "Stream read error"),
            "Exception EReadError in module fsdpack at 00001A2B.\r\n"
            "Stream read error.\r\n\r\n");
  EXPECT_EQ(FailureReport("EInOutError", "fsdpack.exe", 0, "Ends."),
            "Exception EInOutError in module fsdpack.exe at 00000000.\r\n"
            "Ends.\r\n\r\n");
  EXPECT_EQ(FailureReport("Exception", "fsdpack", 0xFFFFFFFF, ""),
            "Exception Exception in module fsdpack at FFFFFFFF.\r\n\r\n\r\n");
}

}  // namespace
