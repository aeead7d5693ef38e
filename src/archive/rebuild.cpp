#include "archive/rebuild.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "archive/layout.h"
#include "archive/pass_events.h"
#include "archive/placement.h"
#include "archive/refusals.h"
#include "archive/replacement_lookup.h"
#include "archive/table.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/file_stream.h"
#include "platform/paths.h"

namespace {

// Reads EntryCount and writes it to the new archive.
uint32_t StartNewArchive(FileStream& old, FileStream& created) {
  bool has_count = old.Size() >= sizeof(uint32_t);
  old.SetPosition(0);
  if (!has_count) Raise(ErrorKind::EReadError, kStreamReadError);
  uint32_t entry_count = ReadWord(old);
  unsigned char count_bytes[4];
  StoreWord(count_bytes, entry_count);
  created.WriteBuffer(count_bytes, sizeof count_bytes);
  return entry_count;
}

// Writes the new offsets into the table, leaving every Aux word as it was.
void PatchOffsets(const TMas& items, std::vector<unsigned char>* slots,
                  FileStream& created) {
  for (const TEntry& entry : items)
    StoreWord(slots->data() + static_cast<size_t>(entry.Index) * kSlotSize,
              entry.Offset);
  created.SetPosition(kHeaderSize);
  created.WriteBuffer(slots->data(), slots->size());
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
  // Standard output or error led into the archive would have the listing
  // written into it, and one led into the new archive would have it
  // replaced: refused before anything goes there, a failure report
  // included. Asked by name before the opens too, as one may fail and be
  // reported.
  std::string new_path = NewArchivePath(Path);
  RefuseConsoleInto(IdentityOfName(Path), Path);
  RefuseConsoleInto(IdentityOfName(new_path), new_path);
  FileStream old(Path, FileMode::kOpenRead);
  RefuseConsoleInto(old.Identity(), Path);
  // One listing tells which replacement files there are, for the tests
  // of the new archive's name and for the placement, unless nearly every
  // entry has one.
  uint32_t backed = EntriesBacked(old);
  ReplacementLookup lookup = PrepareReplacementLookup(Path, strategy.listed_lookup, backed);
  RefuseConsoleIntoReplacements(lookup, backed);
  if (NeedsNewFolderBeside(Path)) {
    int error = MakeDirectory(new_path.substr(0, DirectoryPartLength(new_path)));
    if (error != 0) RaiseFileError(ErrorKind::EFCreateError, new_path, error);
  }
  // Written without a name beside the name it takes, which it is given only
  // once it is whole: a failure leaves that name as it was.
  std::unique_ptr<FileStream> created = FileStream::CreateNew(new_path, ".fsdpack-");
  RefuseNewArchiveName(new_path, old.Identity(), &lookup, backed);
  created->UseKernelCopies(strategy.kernel_copies);
  uint32_t entry_count = StartNewArchive(old, *created);
  created->CopyFrom(old, 4);  // HeaderWord

  std::vector<unsigned char> slots;
  TMas items = ReadTable(old, entry_count, &slots, created.get());
  ListTable(items, old.Size());
  told.Begin(items, DataBytes(items, old.Size()));
  PlaceBlocks(lookup, strategy, items, slots, old, *created, told);
  old.Close();
  SortByIndex(items);
  PatchOffsets(items, &slots, *created);
  // The listing is out before the name changes: a run whose output cannot
  // be written fails, and leaves the name as it was.
  ConsoleFlush();
  created->Commit();
  told.End();
}
