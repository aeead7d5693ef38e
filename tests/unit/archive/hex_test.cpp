// Hexadecimal numbers as the listing and the replacement names write them.

#include <gtest/gtest.h>

#include "archive/hex.h"

namespace {

TEST(FormatHex, PadsButNeverCuts) {
  struct {
    uint32_t value;
    int digits;
    const char* text;
  } cases[] = {
      {0, 2, "00"},      {10, 2, "0A"},           {0xFF, 2, "FF"},
      {0x100, 2, "100"}, {0xABCDE, 1, "ABCDE"},   {0, 8, "00000000"},
      {0xC0, 8, "000000C0"}, {0xFFFFFFFF, 8, "FFFFFFFF"}, {0x80000000, 2, "80000000"},
      {0x89ABCDEF, 8, "89ABCDEF"}, {0x01234567, 8, "01234567"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatHex(c.value, c.digits), c.text);
    if (c.digits == 8) {
      // Eight places after an "x": a digit short or one too many shows.
      char written[] = "x--------";
      WriteHex8(written + 1, c.value);
      EXPECT_EQ(std::string(written), std::string("x") + c.text);
    }
  }
}

}  // namespace
