/*
 * Turns the --entries list into ranges of entry indexes and answers two questions with them:
 * whether an index is selected, and whether every selected index is in the table (and, where
 * asked, has data). ParseEntryList builds an EntrySelection with `all` cleared, IsSelected tests
 * one index against it, and CheckSelection raises ERangeError for the first range that does not
 * hold. A default EntrySelection has `all` set, so IsSelected and CheckSelection pass everything
 * without reading `ranges`.
 */
#include "archive/entry_selection.h"

#include "archive/hex.h"
#include "platform/failure.h"

namespace {

// Reads one to eight hex digits in either case, so the value always fits 32 bits: "0A" gives 10
// and "1f" gives 31. Empty text, nine or more digits, or any other character fails, and `*index`
// is then left untouched.
bool ParseIndex(const std::string& text, uint32_t* index) {
  if (text.empty() || text.size() > 8) return false;
  uint32_t value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  *index = value;
  return true;
}

[[noreturn]] void RaiseNoEntryList(const std::string& part) {
  Raise(ErrorKind::EConvertError,
        "\"" + part + "\" is no entry index or range of them, such as 0A or 10-1F", 0,
        FailureCause::kEntrySelection);
}

}  // namespace

EntrySelection ParseEntryList(const std::string& list) {
  EntrySelection selection;
  selection.all = false;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    // The last part has no comma after it, so npos as the length takes the rest. An empty list, or
    // an empty part such as the one after a trailing comma, fails in ParseIndex and is raised with
    // that empty part.
    std::string part = list.substr(start, comma == std::string::npos ? comma : comma - start);
    size_t dash = part.find('-');
    uint32_t first = 0, last = 0;
    // A single index sets both ends, giving a one-entry range; a reversed range such as "1F-10"
    // fails. A second dash lands in the right half and fails there.
    bool parsed = dash == std::string::npos
                      ? ParseIndex(part, &first) && ParseIndex(part, &last)
                      : ParseIndex(part.substr(0, dash), &first) &&
                            ParseIndex(part.substr(dash + 1), &last) && first <= last;
    if (!parsed) RaiseNoEntryList(part);
    selection.ranges.push_back({first, last});
    if (comma == std::string::npos) return selection;
    start = comma + 1;
  }
}

bool IsSelected(const EntrySelection& selection, uint32_t index) {
  if (selection.all) return true;
  for (const auto& [first, last] : selection.ranges)
    if (index >= first && index <= last) return true;
  return false;
}

void CheckSelection(const EntrySelection& selection, const std::string& Path, uint32_t count,
                    const std::vector<bool>* with_data) {
  if (selection.all) return;
  for (const auto& [first, last] : selection.ranges) {
    if (last >= count) {
      // Reports the first index of the range that is missing. With count 0x18, the range 10-1F
      // reports 18 and the range 20-25 reports 20.
      uint32_t outside = first >= count ? first : count;
      Raise(ErrorKind::ERangeError,
            "Entry " + FormatHex(outside, 2) + " is not in the table of \"" + Path + "\", " +
                (count == 0 ? std::string("which has no entries")
                            : "whose entries are 00 to " + FormatHex(count - 1, 2)),
            0, FailureCause::kEntrySelection);
    }
    // The data check runs only when `with_data` is given. Breaking at `last` ends the loop before
    // `index` is incremented past it.
    for (uint32_t index = first; with_data != nullptr && index <= last; ++index) {
      if (!(*with_data)[index])
        Raise(ErrorKind::ERangeError,
              "Entry " + FormatHex(index, 2) + " of \"" + Path + "\" has no data to take out", 0,
              FailureCause::kEntrySelection);
      if (index == last) break;
    }
  }
}
