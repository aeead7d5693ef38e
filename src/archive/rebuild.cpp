#include "archive/rebuild.h"

#include <vector>

#include "archive/archive_writer.h"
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
// made where it is missing.
void MakeNewFolderBeside(const std::string& Path, const std::string& new_path) {
  if (!NeedsNewFolderBeside(Path)) return;
  int error = MakeDirectory(new_path.substr(0, DirectoryPartLength(new_path)));
  if (error != 0) RaiseFileError(ErrorKind::EFCreateError, new_path, error);
}

// The header and the table as the old archive has them, read and written
// to the new archive: the entries in index order, and their raw slots.
TMas CopyHeaderAndTable(const PassStart& start, std::vector<unsigned char>* slots,
                        ArchiveWriter& created) {
  uint32_t entry_count = EntryCountOf(start);
  HeaderWordOf(start);
  TMas items = ReadTable(start.archive, entry_count, slots);
  created.Write(start.header, kHeaderSize);
  created.Write(slots->data(), slots->size());
  return items;
}

// Writes the new offsets into the table, leaving every Aux word as it was.
void PatchOffsets(const TMas& items, std::vector<unsigned char>* slots,
                  ArchiveWriter& created) {
  for (const TEntry& entry : items)
    StoreWord(slots->data() + static_cast<size_t>(entry.Index) * kSlotSize, entry.Offset);
  created.WriteAt(kHeaderSize, slots->data(), slots->size());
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
  PassEvents unwatched;
  PassEvents& told = events != nullptr ? *events : unwatched;
  std::string new_path = NewArchivePath(Path);
  PassStart start = StartPass(Path, PassKind::kRebuild, strategy);
  MakeNewFolderBeside(Path, new_path);
  // Made without a name beside the name it takes, which it gets once whole.
  ArchiveWriter created(new_path, strategy);
  RefuseNewArchiveName(new_path, start.new_archive, start.archive.Identity(), start.lookup,
                       start.backed);

  std::vector<unsigned char> slots;
  TMas items = CopyHeaderAndTable(start, &slots, created);
  ListTable(items, start.archive.Size());
  told.Begin(items, DataBytes(items, start.archive.Size()));
  PlaceBlocks(start.lookup, strategy, items, slots, start.archive, created, told);
  start.archive.Close();
  SortByIndex(items);
  PatchOffsets(items, &slots, created);
  // The listing is out before the name changes: a run whose output cannot
  // be written fails, and leaves the name as it was.
  ConsoleFlush();
  created.Commit();
  told.End();
}
