/*
 * Builds and parses replacement file names, in which each ".fsd" in an archive path becomes "_",
 * the entry index in hexadecimal, and ".msg.z". ReplacementName rewrites the path once per index.
 * ReplacementNames splits the path once, then joins its pieces for any number of indexes.
 * LowerCase and IndexOfDigits read indexes back from names found on disk.
 */
#include "archive/replacement_name.h"

#include "archive/hex.h"

const char kArchivePattern[] = ".fsd";
const char kReplacementExtension[] = ".msg.z";

namespace {

// Only lower-case hex digits count; 'A' gives -1, so digits must be folded first.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string ReplaceAll(std::string Text, const std::string& Pattern,
                       const std::string& Replacement) {
  // An equal Replacement would be found again at each spot and loop forever.
  if (Pattern == Replacement || Pattern.empty()) return Text;
  // An occurrence found after a replacement at `found` cannot start earlier
  // than Pattern's length before its end: the text before `found` held none.
  size_t from = 0;
  for (;;) {
    size_t found = Text.find(Pattern, from);
    if (found == std::string::npos) return Text;
    Text.replace(found, Pattern.size(), Replacement);
    // Pattern ".fsd" found at 10 resumes the search at 7.
    from = found + 1 >= Pattern.size() ? found + 1 - Pattern.size() : 0;
  }
}

std::string ReplacementName(const std::string& Path, uint32_t Index) {
  return ReplaceAll(Path, kArchivePattern, "_" + FormatHex(Index, 2) + kReplacementExtension);
}

ReplacementNames::ReplacementNames(const std::string& Path) {
  size_t from = 0;
  for (size_t found; (found = Path.find(kArchivePattern, from)) != std::string::npos;
       from = found + sizeof kArchivePattern - 1)
    pieces_.push_back(Path.substr(from, found - from));
  pieces_.push_back(Path.substr(from));
}

void ReplacementNames::Append(uint32_t Index, std::string* out) const {
  char digits[8];
  int count = 0;
  // "count < 2" pads to two digits: Index 10 gives "0A". Digits are stored lowest first and
  // written in reverse.
  for (uint32_t rest = Index; rest != 0 || count < 2; rest >>= 4)
    digits[count++] = "0123456789ABCDEF"[rest & 15];
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (i > 0) {
      out->push_back('_');
      for (int k = count; k-- > 0;) out->push_back(digits[k]);
      out->append(kReplacementExtension);
    }
    out->append(pieces_[i]);
  }
}

std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

int64_t IndexOfDigits(const std::string& digits) {
  // "0A" passes and "00A" fails, so each index has one spelling. Eight digits at most keep it
  // within 32 bits.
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
