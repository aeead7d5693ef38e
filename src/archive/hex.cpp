#include "archive/hex.h"

#include <string.h>

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

struct BytePairs {
  char digits[512];
  constexpr BytePairs() : digits() {
    for (int byte = 0; byte < 256; ++byte) {
      digits[2 * byte] = kDigits[byte >> 4];
      digits[2 * byte + 1] = kDigits[byte & 0xF];
    }
  }
};
constexpr BytePairs kBytePairs;

}  // namespace

std::string FormatHex(uint32_t value, int digits) {
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits)
    text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return text;
}

void WriteHex8(char* out, uint32_t value) {
  // Two digits at a time, from a table of every byte's: the listing writes
  // two numbers a line for every entry, a million of them in a large archive.
  for (int i = 3; i >= 0; --i) {
    memcpy(out + 2 * i, kBytePairs.digits + 2 * (value & 0xFF), 2);
    value >>= 8;
  }
}
