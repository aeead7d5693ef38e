// The console's messages for failed reads and writes.

#include <gtest/gtest.h>

#include "platform/console.h"

namespace {

TEST(InOutErrorMessage, KnownCodesAndTheRest) {
  // Codes 32 and 9 have no text of their own, so they come out as "I/O error" followed by the code
  // in decimal.
  struct {
    int code;
    const char* message;
  } cases[] = {
      {2, "File not found"},        {3, "Invalid filename"},
      {4, "Too many open files"},   {5, "File access denied"},
      {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {32, "I/O error 32"},
      {9, "I/O error 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(InOutErrorMessage(c.code), c.message);
}

}  // namespace
