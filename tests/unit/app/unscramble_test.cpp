// The banner, kept only scrambled, and the routine that unscrambles it.
// (Its length of 18 characters the build itself enforces.)

#include <gtest/gtest.h>

#include "app/banner.h"
#include "app/unscramble.h"

namespace {

TEST(Unscramble, UndoesItselfAndMatchesCompileTimeScramble) {
  // Character i (from 1) is XORed with Key + i.
  EXPECT_EQ(Unscramble(0x10, std::string("\x11\x12\x13", 3)), std::string("\0\0\0", 3));
  EXPECT_EQ(Unscramble(0xFF, "A"), "A");  // (0xFF + 1) mod 256 is 0
  constexpr auto stored = Scramble(0x41, "Hello, archive");
  std::string scrambled(stored.data(), stored.size());
  EXPECT_NE(scrambled, "Hello, archive");
  EXPECT_EQ(Unscramble(0x41, scrambled), "Hello, archive");
  EXPECT_EQ(Unscramble(0x41, Unscramble(0x41, "round trip")), "round trip");
}

TEST(Unscramble, StopsAtTheOneBytePositionCounter) {
  std::string long_text(300, 'x');
  EXPECT_EQ(Unscramble(1, long_text).size(), 255u);
}

TEST(Banner, IsPrintableText) {
  std::string banner = Unscramble(kBannerKey, StoredBanner());
  for (char c : banner) EXPECT_TRUE(c >= ' ' && c <= '~') << banner;
}

}  // namespace
