/*
 * Words the hints given after a failure: small formatters for names, counts, sizes, folders and
 * mkdir commands, and three diagnoses that reopen the archive and read its header and table afresh
 * to tell why a pass failed. ArchiveCutShort and TableTooLarge return an empty result where the
 * file cannot be opened, and RoomNeeded returns 0 where its table cannot be read.
 */
#include "app/hint_text.h"

#include <unordered_set>

#include "archive/hex.h"
#include "archive/layout.h"
#include "archive/replacement_name.h"
#include "archive/table.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == kPathSeparator[0]; }

const char kIncomplete[] = "It is incomplete (a copy or download cut short), or no .fsd archive.";

// The table of the archive, in offset order with its lengths; false where
// the file cannot hold it whole.
bool ReadWholeTable(const File& file, TMas* items) {
  unsigned char count[4];
  if (file.ReadAtMost(0, count, sizeof count) != sizeof count) return false;
  // The table's bytes are weighed against the file size before ReadTable reads it, so a count
  // larger than the file allows is refused; the sum is taken in 64 bits so that a count near 2^32
  // cannot wrap.
  if (kHeaderSize + uint64_t{kSlotSize} * LoadWord(count) > file.Size()) return false;
  *items = ReadTable(file, LoadWord(count), nullptr);
  SortByOffset(*items);
  DeriveLengths(*items, static_cast<uint32_t>(file.Size()));
  return true;
}

// A place in the archive as the listing shows it; one past 4 GiB in as
// many digits as it takes.
std::string HexPlace(uint64_t place) {
  // Below 4 GiB a place is eight digits; above it, the bits past 32 come first, so 0x100000010
  // reads 100000010.
  std::string high = place >> 32 ? FormatHex(static_cast<uint32_t>(place >> 32), 1) : "";
  return high + FormatHex(static_cast<uint32_t>(place), 8);
}

}  // namespace

std::string FolderPart(const std::string& path) {
  return path.substr(0, DirectoryPartLength(path));
}

std::string FolderName(const std::string& folder_part) {
  // Drops the trailing separator, so "data/" gives "data", but a one-character part such as the
  // root "/" stays whole.
  return folder_part.size() > 1 ? folder_part.substr(0, folder_part.size() - 1) : folder_part;
}

std::string FolderText(const std::string& folder_part, bool starts) {
  // An empty folder part means the current folder; starts capitalizes the first letter for the
  // start of a sentence.
  std::string text =
      folder_part.empty() ? "this folder" : "the folder " + Named(FolderName(folder_part));
  if (starts) text[0] = 'T';
  return text;
}

std::string Named(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // Joins with commas and a final "or": three names give "a, b or c", two give "a or b", and
    // none gives an empty string.
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += Named(names[i]);
  }
  return text;
}

std::string Count(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string RoundSize(uint64_t bytes) {
  const char* units[] = {"KiB", "MiB", "GiB"};
  // Rounds up to whole KiB, then steps up a unit, again rounding up, while the value passes 9999,
  // stopping at GiB. For example, 20,000,000 bytes is 19532 KiB, then 20 MiB, and any nonzero size
  // shows as at least 1 KiB.
  uint64_t value = (bytes + 1023) >> 10;
  size_t unit = 0;
  while (unit + 1 < 3 && value > 9999) {
    value = (value + 1023) >> 10;
    ++unit;
  }
  return std::to_string(value) + " " + units[unit];
}

std::string MakeFolderCommand(const std::string& folder) {
  bool windows = kPathSeparator[0] == '\\';
  if (windows) {
    // cmd makes the folders above by itself; quotes keep blanks and the
    // characters it would read as its own.
    bool plain = folder.find_first_of(" &()[]{}^=;!'+,`~%") == std::string::npos;
    return "mkdir " + (plain ? folder : "\"" + folder + "\"");
  }
  std::string quoted = folder;
  // Outside the listed characters the whole path goes in single quotes, each quote inside written
  // as '\''; -p is added for a nested path because plain mkdir fails where a parent is missing, so
  // "a b/new" gives mkdir -p 'a b/new'.
  if (folder.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789_-./+,:@%") != std::string::npos) {
    quoted = "'";
    for (char c : folder) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
  }
  bool nested = folder.find('/') != std::string::npos;
  return (nested ? "mkdir -p " : "mkdir ") + quoted;
}

std::string TidyFolder(const std::string& folder_part) {
  std::string tidy;
  size_t start = 0;
  // A leading separator (the root) stays; "." and empty components go.
  if (!folder_part.empty() && IsSeparator(folder_part[0])) {
    tidy += folder_part[0];
    start = 1;
  }
  // Each pass takes the component up to the next separator, and start = end + 1 steps over it; on
  // Linux "./a//b" becomes "a/b/", and ".." is kept.
  for (size_t end; start < folder_part.size(); start = end + 1) {
    end = start;
    while (end < folder_part.size() && !IsSeparator(folder_part[end])) ++end;
    std::string component = folder_part.substr(start, end - start);
    if (component.empty() || component == ".") continue;
    tidy += component + kPathSeparator;
  }
  return tidy;
}

// Checks from the front of the file outward: a file too short for the header, a table longer than
// the file, then the first entry whose data runs past the end. Where none of these holds, the text
// blames another program for changing the file.
Lines ArchiveCutShort(const std::string& archive) {
  File file = File::OpenIfFile(archive, FileMode::kReadShared);
  if (!file.IsOpen()) return {};
  uint64_t size = file.Size();
  unsigned char header[kHeaderSize];
  if (size < kHeaderSize)
    return {archive + " has only " + Count(size, "byte", "bytes") +
                ", too few for the header of a .fsd archive.",
            kIncomplete};
  file.ReadAt(0, header, sizeof header);
  uint32_t count = LoadWord(header);
  uint64_t table_end = kHeaderSize + uint64_t{kSlotSize} * count;
  if (size < table_end)
    return {archive + ": its table claims " + Count(count, "entry", "entries") + ", " +
                std::to_string(table_end) + " bytes, but the file has " + std::to_string(size) +
                ".",
            kIncomplete};
  TMas items;
  if (!ReadWholeTable(file, &items)) return {};
  for (size_t i = 0; i < items.size(); ++i) {
    uint64_t start = items[i].Offset;
    uint64_t end = start + DataLength(items, i, size);
    // Entries at offset 0 are skipped, here as in RoomNeeded.
    if (start == 0 || end <= size) continue;
    // Places as the listing shows them, in hexadecimal.
    return {archive + ": entry " + FormatHex(items[i].Index, 2) + " runs past the end of the file:",
            "it starts at " + HexPlace(start) + " and ends at " + HexPlace(end) +
                "; the file ends at " + HexPlace(size) + ".",
            kIncomplete};
  }
  return {archive + " shrank while it was read: another program changed it meanwhile.",
          "Run again once that is done."};
}

Lines TableTooLarge(const std::string& archive) {
  File file = File::OpenIfFile(archive, FileMode::kReadShared);
  unsigned char word[4];
  if (!file.IsOpen() || file.ReadAtMost(0, word, sizeof word) != sizeof word) return {};
  uint32_t count = LoadWord(word);
  uint64_t table_end = kHeaderSize + uint64_t{kSlotSize} * count;
  // A table under 2 GiB in memory could have been held, so the hint blames the new archive's 4 GiB
  // offsets. Otherwise, a table that fits in the file is too large to hold, and one that does not
  // fit means the file is not whole.
  if (uint64_t{count} * sizeof(TEntry) < (uint64_t{1} << 31))
    return {"The new archive would pass 4 GiB, which the offsets of its table cannot reach.",
            "Replace fewer entries, or with smaller files."};
  if (table_end <= file.Size())
    return {archive + ": its table of " + Count(count, "entry", "entries") +
            " is more than the tools can hold (2 GiB in memory)."};
  return {archive + ": its table claims " + Count(count, "entry", "entries") + ", " +
              std::to_string(table_end) + " bytes,",
          "but the file has " + std::to_string(file.Size()) +
              ": it is no .fsd archive, or incomplete."};
}

// For fsdunpack the room is the data of the selected entries. For fsdpack it is the header and
// table, then each entry aligned up plus its replacement's size, or the old length where none is
// found; the selection plays no part there.
uint64_t RoomNeeded(const std::string& archive, bool rebuilds, const EntrySelection& selection) {
  File file = File::OpenIfFile(archive, FileMode::kReadShared);
  TMas items;
  if (!file.IsOpen() || !ReadWholeTable(file, &items)) return 0;
  uint64_t size = file.Size();
  uint64_t room = rebuilds ? kHeaderSize + uint64_t{kSlotSize} * items.size() : 0;
  // The names in the archive's folder, from one listing: only those there
  // are asked for their size (any name, where it cannot be listed or lies
  // elsewhere).
  std::string folder = FolderPart(archive);
  std::unordered_set<std::string> there;
  bool listed = rebuilds && ListDirectory(folder, [&](const std::string& name, bool) {
                  there.insert(LowerCase(name));
                });
  ReplacementNames names(archive);
  std::string name;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].Offset == 0) continue;
    uint64_t length = DataHeld(items, i, size);
    if (!rebuilds) {
      if (IsSelected(selection, items[i].Index)) room += length;
      continue;
    }
    // Append adds to name, so it is cleared first for each entry.
    name.clear();
    names.Append(items[i].Index, &name);
    int64_t replaced = -1;
    // SizeOfFile is asked only for names in the lowercased listing, or for every name where the
    // folder could not be listed or the name lies elsewhere; a negative result falls back on the
    // old length.
    if (!listed || FolderPart(name) != folder ||
        there.count(LowerCase(name.substr(folder.size()))) != 0)
      replaced = SizeOfFile(name);
    room = AlignUp(room) + (replaced >= 0 ? static_cast<uint64_t>(replaced) : length);
  }
  return room;
}
