#include "archive/table.h"

#include <algorithm>
#include <string_view>

#include "archive/hex.h"
#include "archive/layout.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/file.h"

namespace {

// The table is read this many slots at a time.
constexpr uint32_t kSlotBatch = 1 << 16;

// A stable sort, skipped where the entries are in order already, as the
// tables fsdpack writes are: a stable sort of a million ordered entries
// still moves every one of them about twenty times.
template <typename Before>
void SortStably(TMas& Items, Before before) {
  if (!std::is_sorted(Items.begin(), Items.end(), before))
    std::stable_sort(Items.begin(), Items.end(), before);
}

}  // namespace

TMas ReadTable(const File& archive, uint32_t count, std::vector<unsigned char>* slots) {
  // The table in memory must stay below 2 GiB, as three words per entry.
  if (static_cast<uint64_t>(count) * sizeof(TEntry) >= (uint64_t{1} << 31))
    Raise(ErrorKind::ERangeError, kRangeCheckError);
  uint64_t backed = EntriesBackedBy(count, archive.Size());
  // Grow with what the file can back, so a hostile count costs no memory.
  uint32_t present = static_cast<uint32_t>(std::min<uint64_t>(count, backed));
  TMas items;
  items.reserve(present);
  if (slots != nullptr) slots->reserve(size_t{present} * kSlotSize);
  std::vector<unsigned char> batch_bytes;
  for (uint32_t first = 0; first < present; first += kSlotBatch) {
    uint32_t batch = std::min(kSlotBatch, present - first);
    size_t size = size_t{batch} * kSlotSize;
    batch_bytes.resize(size);
    archive.ReadAt(kHeaderSize + uint64_t{first} * kSlotSize, batch_bytes.data(), size);
    if (slots != nullptr) slots->insert(slots->end(), batch_bytes.begin(), batch_bytes.end());
    for (uint32_t i = 0; i < batch; ++i) {
      const unsigned char* slot = batch_bytes.data() + size_t{i} * kSlotSize;
      items.push_back({first + i, LoadWord(slot), LoadWord(slot + 4)});
    }
  }
  if (present < count) RaiseShortRead(archive.path());
  return items;
}

void ListTable(TMas& Items, uint64_t archive_size) {
  SortByOffset(Items);
  DeriveLengths(Items, static_cast<uint32_t>(archive_size));
  char line[kListingLineLength];
  for (const TEntry& entry : Items) {
    FormatListingLine(entry, line);
    ConsoleWriteLine(std::string_view(line, sizeof line));
  }
}

void SortByOffset(TMas& Items) {
  SortStably(Items, [](const TEntry& a, const TEntry& b) { return a.Offset < b.Offset; });
}

void SortByIndex(TMas& Items) {
  SortStably(Items, [](const TEntry& a, const TEntry& b) { return a.Index < b.Index; });
}

void DeriveLengths(TMas& Items, uint32_t archive_size) {
  for (size_t i = 0; i < Items.size(); ++i) {
    TEntry& entry = Items[i];
    if (entry.Offset == 0) continue;
    // In offset order the next entry is the next one with data.
    uint32_t next = i + 1 < Items.size() ? Items[i + 1].Offset : archive_size;
    entry.Length = next - entry.Offset;
  }
}

uint64_t DataLength(const TMas& Items, size_t i, uint64_t archive_size) {
  const TEntry& entry = Items[i];
  if (i + 1 == Items.size() && entry.Offset != 0 && entry.Offset <= archive_size)
    return archive_size - entry.Offset;
  return entry.Length;
}

uint64_t DataHeld(const TMas& Items, size_t i, uint64_t archive_size) {
  uint64_t offset = Items[i].Offset;
  if (offset == 0 || offset >= archive_size) return 0;
  return std::min<uint64_t>(DataLength(Items, i, archive_size), archive_size - offset);
}

uint64_t DataBytes(const TMas& Items, uint64_t archive_size) {
  uint64_t bytes = 0;
  for (size_t i = 0; i < Items.size(); ++i) bytes += DataHeld(Items, i, archive_size);
  return bytes;
}

std::vector<bool> SlotsWithData(const TMas& Items) {
  std::vector<bool> with_data(Items.size());
  for (const TEntry& entry : Items)
    if (entry.Index < with_data.size()) with_data[entry.Index] = entry.Offset != 0;
  return with_data;
}

void FormatListingLine(const TEntry& entry, char* line) {
  WriteHex8(line, entry.Offset);
  line[8] = '|';
  WriteHex8(line + 9, entry.Length);
}

uint32_t EntriesBackedBy(uint32_t entry_count, uint64_t size) {
  uint64_t backed = size > kHeaderSize ? (size - kHeaderSize) / kSlotSize : 0;
  return static_cast<uint32_t>(std::min<uint64_t>(entry_count, backed));
}

