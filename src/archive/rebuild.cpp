#include "archive/rebuild.h"

#include <utility>
#include <vector>

#include "archive/layout.h"
#include "archive/pass_events.h"
#include "archive/pass_start.h"
#include "archive/placement.h"
#include "archive/refusals.h"
#include "archive/table.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/paths.h"

namespace {

// The folder "new" beside an archive given by a full path or one with "..",
// made where it is missing. Into nothing, only what making it, and the new
// archive in it, would meet.
void PrepareNewFolder(const std::string& Path, const std::string& new_path,
                      WriterTarget target) {
  std::string folder = new_path.substr(0, DirectoryPartLength(new_path));
  bool made_here = NeedsNewFolderBeside(Path);
  int error = 0;
  if (target == WriterTarget::kNewArchive) {
    if (made_here) error = MakeDirectory(folder);
  } else if (made_here && !NameExists(folder)) {
    error = CreatableError(folder.substr(0, folder.size() - 1));
  } else {
    error = CreatableError(new_path);
  }
  if (error != 0) RaiseFileError(ErrorKind::EFCreateError, new_path, error);
}

// Writes the old header, and leaves the table's place to PatchTable.
TMas ReadTableAfterHeader(const PassStart& start, std::vector<unsigned char>* slots,
                          ArchiveWriter& created) {
  uint32_t entry_count = EntryCountOf(start);
  HeaderWordOf(start);
  created.Write(start.header, kHeaderSize);
  TMas items = ReadTable(start.archive, entry_count, slots);
  created.SkipTo(kHeaderSize + slots->size());
  return items;
}

// Writes the table with the new offsets, every Aux word as it was.
void PatchTable(const TMas& items, std::vector<unsigned char> slots, ArchiveWriter& created) {
  for (const TEntry& entry : items)
    StoreWord(slots.data() + static_cast<size_t>(entry.Index) * kSlotSize, entry.Offset);
  created.WriteAt(kHeaderSize, slots.data(), slots.size());
}

// One entry after another: the way a comparison places the blocks.
Strategy PlacingOneByOne(Strategy strategy) {
  strategy.merged_copies = false;
  strategy.kernel_copies = false;
  return strategy;
}

}  // namespace

std::string NewArchivePath(const std::string& Path) {
  if (!NeedsNewFolderBeside(Path)) return std::string("new") + kPathSeparator + Path;
  size_t folder = DirectoryPartLength(Path);
  return Path.substr(0, folder) + "new" + kPathSeparator + Path.substr(folder);
}

bool NeedsNewFolderBeside(const std::string& Path) {
  return IsAnchoredPath(Path) || HasParentComponent(Path);
}

void RebuildArchive(const std::string& Path, const Strategy& strategy, PassEvents* events) {
  RebuildArchive(Path, strategy, events, WriterTarget::kNewArchive);
}

RebuildResult RebuildArchive(const std::string& Path, const Strategy& strategy,
                             PassEvents* events, WriterTarget target) {
  PassEvents unwatched;
  PassEvents& told = events != nullptr ? *events : unwatched;
  RebuildResult result;
  result.new_path = NewArchivePath(Path);
  PassStart start = StartPass(Path, PassKind::kRebuild, strategy);
  result.archive_size = start.archive.Size();
  if (start.header_bytes >= 4) result.entry_count = EntryCountOf(start);
  if (start.header_bytes == kHeaderSize) result.header_word = HeaderWordOf(start);
  File existing;
  if (target == WriterTarget::kComparison) {
    existing = File::OpenIfFile(result.new_path, FileMode::kReadShared);
    result.missing = !existing.IsOpen();
    if (result.missing) return result;
    result.existing_size = existing.Size();
  } else {
    PrepareNewFolder(Path, result.new_path, target);
  }
  // Made without a name beside the name it takes, which it gets once whole.
  Strategy placing = target == WriterTarget::kComparison ? PlacingOneByOne(strategy) : strategy;
  ArchiveWriter created(result.new_path, placing, target, std::move(existing));
  // The new archive is about as large as the old one.
  if (target == WriterTarget::kNewArchive) created.Reserve(result.archive_size);
  if (target != WriterTarget::kComparison)
    RefuseNewArchiveName(result.new_path, start.new_archive, start.archive.Identity(),
                         start.lookup, start.backed);
  try {
    TMas items = ReadTableAfterHeader(start, &result.slots, created);
    if (target == WriterTarget::kNewArchive) {
      ListTable(items, result.archive_size);
    } else {
      SortByOffset(items);
      DeriveLengths(items, static_cast<uint32_t>(result.archive_size));
    }
    if (target == WriterTarget::kNothing) {
      result.old_lengths.assign(items.size(), 0);
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Offset != 0)
          result.old_lengths[items[i].Index] = DataLength(items, i, result.archive_size);
    }
    told.Begin(items, DataBytes(items, result.archive_size));
    PlaceBlocks(start.lookup, placing, items, result.slots, start.archive, created, told);
    start.archive.Close();
    SortByIndex(items);
    PatchTable(items, result.slots, created);
    // The listing is out before the name changes: a run whose output
    // cannot be written fails, and leaves the name as it was.
    if (target == WriterTarget::kNewArchive) ConsoleFlush();
    created.Commit();
    result.items = std::move(items);
  } catch (const ArchiveDiffers& difference) {
    // A comparison ends at the first byte that differs: that is its result.
    result.differs = true;
    result.difference = difference;
  }
  result.new_size = created.Size();
  told.End();
  return result;
}
