#include "archive/replacement_name.h"

#include "archive/hex.h"

const char kArchivePattern[] = ".fsd";
const char kReplacementExtension[] = ".msg.z";

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string ReplaceAll(std::string Text, const std::string& Pattern,
                       const std::string& Replacement) {
  if (Pattern == Replacement || Pattern.empty()) return Text;
  // An occurrence found after a replacement at `found` cannot start earlier
  // than Pattern's length before its end: the text before `found` held none.
  size_t from = 0;
  for (;;) {
    size_t found = Text.find(Pattern, from);
    if (found == std::string::npos) return Text;
    Text.replace(found, Pattern.size(), Replacement);
    from = found + 1 >= Pattern.size() ? found + 1 - Pattern.size() : 0;
  }
}

std::string ReplacementName(const std::string& Path, uint32_t Index) {
  return ReplaceAll(Path, kArchivePattern, "_" + FormatHex(Index, 2) + kReplacementExtension);
}

int64_t IndexOfDigits(const std::string& digits) {
  if (digits.size() < 2 || digits.size() > 8 || (digits.size() > 2 && digits[0] == '0'))
    return -1;
  int64_t index = 0;
  for (char c : digits) {
    int value = HexValue(c);
    if (value < 0) return -1;
    index = index * 16 + value;
  }
  return index;
}
