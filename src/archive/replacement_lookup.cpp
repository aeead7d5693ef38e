#include "archive/replacement_lookup.h"

#include <string.h>

#include <algorithm>
#include <memory>

#include "archive/replacement_name.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/file.h"

namespace {

// Names whose match on disk ASCII folding cannot predict: other bytes may
// fold or normalize on some file systems, and Windows drops trailing dots
// and blanks.
bool FoldsPredictably(const std::string& leaf) {
  for (char c : leaf)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return leaf.empty() || (leaf.back() != '.' && leaf.back() != ' ');
}

// Entries' names that lie in one directory and differ only in the index:
// "<head><digits><tail>" in `directory`, head and tail in lower case.
struct NamePattern {
  std::string directory, head, tail;
};

// False where the names are not of that form.
bool NamesDifferOnlyInIndex(const std::string& Path, NamePattern* pattern) {
  size_t directory_length = DirectoryPartLength(Path);
  pattern->directory = Path.substr(0, directory_length);
  std::string leaf = Path.substr(directory_length);
  // A ".fsd" in the directory part puts every entry's name in a directory of
  // its own; with no ".fsd" or several, the names are not "_<index>" plus
  // the same text on both sides.
  size_t at = leaf.find(kArchivePattern);
  if (pattern->directory.find(kArchivePattern) != std::string::npos ||
      at == std::string::npos || leaf.find(kArchivePattern, at + 1) != std::string::npos ||
      !FoldsPredictably(leaf))
    return false;
  pattern->head = LowerCase(leaf.substr(0, at)) + "_";
  pattern->tail = kReplacementExtension + LowerCase(leaf.substr(at + strlen(kArchivePattern)));
  return true;
}

void ListReplacementFolder(ReplacementLookup* lookup) {
  NamePattern pattern;
  if (!NamesDifferOnlyInIndex(lookup->path, &pattern)) return;
  const std::string& head = pattern.head;
  const std::string& tail = pattern.tail;
  lookup->listed = ListDirectory(pattern.directory, [&](const std::string& name,
                                                        bool may_be_link) {
    if (name.size() <= head.size() + tail.size()) return;
    std::string folded = LowerCase(name);
    if (folded.compare(0, head.size(), head) != 0 ||
        folded.compare(folded.size() - tail.size(), tail.size(), tail) != 0)
      return;
    int64_t index = IndexOfDigits(
        folded.substr(head.size(), folded.size() - head.size() - tail.size()));
    if (index < 0) return;
    lookup->listed_indexes.insert(static_cast<uint32_t>(index));
    if (may_be_link) lookup->linked_indexes.insert(static_cast<uint32_t>(index));
  });
  // A listing cut short proves nothing absent.
  if (!lookup->listed) {
    lookup->listed_indexes.clear();
    lookup->linked_indexes.clear();
  }
}

// Whether at least three in four of a few names spread over entries
// 0 .. count - 1 are there. A name without a file costs a failed open,
// about what two names of a listing cost, so then the listing would cost
// more than the tests it spares.
bool MostEntriesHaveFiles(const std::string& Path, uint32_t count) {
  const uint32_t kSampled = 64;
  uint32_t sampled = std::min(count, kSampled), found = 0;
  for (uint32_t i = 0; i < sampled; ++i)
    found += NameExists(ReplacementName(Path, static_cast<uint32_t>(uint64_t{i} * count / sampled)));
  return sampled != 0 && found * 4 >= sampled * 3;
}

}  // namespace

ReplacementLookup PrepareReplacementLookup(const std::string& Path, bool listed,
                                           uint32_t count, bool links_wanted) {
  ReplacementLookup lookup;
  lookup.path = Path;
  NamePattern pattern;
  if (!listed || !NamesDifferOnlyInIndex(Path, &pattern)) return lookup;
  if (links_wanted || !MostEntriesHaveFiles(Path, count)) ListReplacementFolder(&lookup);
  return lookup;
}

bool MayHaveReplacement(const ReplacementLookup& lookup, uint32_t Index) {
  return !lookup.listed || lookup.listed_indexes.count(Index) != 0;
}

std::string FindReplacement(const ReplacementLookup& lookup, uint32_t Index) {
  if (!MayHaveReplacement(lookup, Index)) return "";
  std::string name = ReplacementName(lookup.path, Index);
  return FileExists(name) ? name : "";
}

bool ReplacementNameTaken(const ReplacementLookup& lookup, uint32_t Index) {
  return MayHaveReplacement(lookup, Index) && NameExists(ReplacementName(lookup.path, Index));
}

File OpenReplacement(const ReplacementLookup& lookup, uint32_t Index) {
  std::string name = FindReplacement(lookup, Index);
  if (name.empty()) return File();
  return File::Open(name, FileMode::kReadShared);
}
