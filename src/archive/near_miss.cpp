/*
 * Scans the file names of the archive's folder for ones that almost follow the replacement naming:
 * the archive's stem, optionally ".fsd", an underscore, a run of hex digits, then the replacement
 * extension and the archive's tail, all compared ignoring ASCII case. Each candidate is compared
 * with the exact name ReplacementName gives for its index. It is reported when it differs from
 * that name, or when that index is not in the table or has no data.
 */
#include "archive/near_miss.h"


#include "archive/hex.h"
#include "archive/replacement_name.h"
#include "platform/directory.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` has `part` at `at`, ignoring the case of ASCII letters.
bool HasAt(const std::string& text, size_t at, const std::string& part) {
  if (text.size() < at || text.size() - at < part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i)
    if (Lower(text[at + i]) != Lower(part[i])) return false;
  return true;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && HasAt(a, 0, b);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (Lower(c) >= 'a' && Lower(c) <= 'f');
}

}  // namespace

std::vector<NearMiss> FindNearMisses(const std::string& Path, const std::vector<std::string>& names,
                                     const std::vector<bool>& with_data,
                                     const std::set<uint32_t>& used) {
  std::vector<NearMiss> misses;
  size_t folder = DirectoryPartLength(Path);
  std::string leaf = Path.substr(folder);
  // Gives up unless ".fsd" occurs exactly once in the file part and not in the folder part.
  size_t pattern = leaf.find(kArchivePattern);
  if (Path.find(kArchivePattern) < folder || pattern == std::string::npos ||
      leaf.find(kArchivePattern, pattern + 1) != std::string::npos)
    return misses;
  std::string stem = leaf.substr(0, pattern);
  std::string tail = leaf.substr(pattern + std::string(kArchivePattern).size());
  std::string suffix = std::string(kReplacementExtension) + tail;

  for (const std::string& name : names) {
    // The archive itself is skipped; the stem is matched ignoring case.
    if (name == leaf || !HasAt(name, 0, stem)) continue;
    size_t at = stem.size();
    // Lets a name that keeps ".fsd" whole, such as data.fsd_03.msg.z, still match.
    if (HasAt(name, at, kArchivePattern)) at += std::string(kArchivePattern).size();
    if (!HasAt(name, at, "_")) continue;
    size_t digits_start = ++at;
    while (at < name.size() && IsHexDigit(name[at])) ++at;
    size_t digits = at - digits_start;
    // At most eight digits, so the stoul below fits 32 bits, and the name must end exactly with
    // the suffix.
    if (digits == 0 || digits > 8 || name.size() - at != suffix.size() || !HasAt(name, at, suffix))
      continue;
    uint32_t index = static_cast<uint32_t>(std::stoul(name.substr(digits_start, digits), nullptr, 16));
    std::string meant = ReplacementName(leaf, index);
    // A name differing only in case from one whose index went in counts as that file.
    if (used.count(index) != 0 && SameIgnoringCase(name, meant)) continue;  // it went in
    NearMiss miss;
    miss.name = name;
    if (name != meant) miss.meant = meant;
    miss.meant_went_in = used.count(index) != 0;
    std::string entry_name = "entry " + FormatHex(index, 2);
    if (index >= with_data.size())
      miss.entry_note = entry_name + " is not in the table";
    else if (!with_data[index])
      miss.entry_note = entry_name + " has no data";
    // The right name of an entry with data that did not go in: it came
    // after the listing, or is no file. Nothing to tell.
    if (miss.meant.empty() && miss.entry_note.empty()) continue;
    misses.push_back(miss);
  }
  return misses;
}
