#include "archive/rebuild.h"

#include <algorithm>
#include <vector>

#include "archive/layout.h"
#include "archive/pass_events.h"
#include "archive/placement.h"
#include "archive/replacement_lookup.h"
#include "archive/table.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/file_stream.h"
#include "platform/paths.h"

namespace {

// Reads EntryCount, empties the new archive and writes the count there.
// Emptying destroys what the file held, so it must be none of the files this
// run reads. The old archive cannot be: opening it held it, and a held file
// does not open again. The replacement files of the entries backed are
// tested here.
uint32_t StartNewArchive(const std::string& new_path, ReplacementLookup* lookup,
                         uint32_t backed, FileStream& old, FileStream& created) {
  bool has_count = old.Size() >= sizeof(uint32_t);
  old.SetPosition(0);
  uint32_t entry_count = has_count ? ReadWord(old) : 0;
  if (IsAnyReplacementFile(created, lookup, backed))
    RaiseFileError(ErrorKind::EFCreateError, new_path, HeldFileError());
  created.Empty();
  if (!has_count) Raise(ErrorKind::EReadError, kStreamReadError);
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
  // written into it, and one led into the new archive would write over the
  // table: refused before anything goes there, a failure report included.
  // Asked by name before the opens too, as one may fail and be reported.
  std::string new_path = NewArchivePath(Path);
  RefuseConsoleInto(IdentityOfName(Path), new_path);
  RefuseConsoleInto(IdentityOfName(new_path), new_path);
  FileStream old(Path, FileMode::kOpenRead);
  RefuseConsoleInto(old.Identity(), new_path);
  // One listing tells which replacement files there are, for the tests
  // before the new archive is created and emptied and for the placement,
  // unless nearly every entry has one.
  uint32_t backed = EntriesBacked(old);
  ReplacementLookup lookup = PrepareReplacementLookup(Path, strategy.listed_lookup, backed);
  if (!DisconnectConsoleFromReplacements(lookup, backed).empty())
    RaiseFileError(ErrorKind::EFCreateError, new_path, BusyFileError());
  if (NeedsNewFolderBeside(Path)) {
    int error = MakeDirectory(new_path.substr(0, DirectoryPartLength(new_path)));
    if (error != 0) RaiseFileError(ErrorKind::EFCreateError, new_path, error);
  }
  FileStream created(new_path, FileMode::kOpenOrCreate);
  RefuseConsoleInto(created.Identity(), new_path);
  created.UseKernelCopies(strategy.kernel_copies);
  uint32_t entry_count = StartNewArchive(new_path, &lookup, backed, old, created);
  created.CopyFrom(old, 4);  // HeaderWord

  std::vector<unsigned char> slots;
  TMas items = ReadTable(old, entry_count, &slots, &created);
  ListTable(items, old.Size());
  told.Begin(items, DataBytes(items, old.Size()));
  PlaceBlocks(lookup, strategy, items, old, created, told);
  old.Close();
  SortByIndex(items);
  PatchOffsets(items, &slots, created);
  created.Close();
  told.End();
}
