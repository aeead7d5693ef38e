#include "archive/extract.h"

#include <stdint.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "util/ordered_work.h"
#include "archive/pass_events.h"
#include "archive/replacement_lookup.h"
#include "archive/replacement_name.h"
#include "archive/table.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/file_stream.h"
#include "platform/new_file.h"

namespace {

// Making a file costs the system far more than moving its few kilobytes, and
// the files do not depend on each other: they are made on several threads,
// and named strictly in offset order on this one, so that every outcome is
// the one a plain loop would have. Files made ahead do take space, though:
// where one fails (a full disk, a file size limit), those made after it are
// dropped and the rest of the run makes one file at a time, so that the disk
// holds what a plain loop fits.
// Files made ahead of the next one to name: each holds a handle till then.
constexpr size_t kWindow = 64;
// An entry's data moves in pieces of at most this size.
constexpr size_t kPieceSize = 1 << 20;

// Copies `length` bytes of data at `offset` into a new file.
void CopyEntry(const FileStream& archive, uint64_t offset, uint64_t length, NewFile& file,
               std::vector<char>& buffer) {
  uint64_t done = 0;
  while (done < length) {
    size_t piece = static_cast<size_t>(std::min<uint64_t>(length - done, kPieceSize));
    if (buffer.size() < piece) buffer.resize(piece);
    archive.ReadAt(offset + done, buffer.data(), piece);
    file.Write(buffer.data(), piece);
    done += piece;
  }
}

}  // namespace

std::string ExtractSummary(uint32_t written, uint32_t kept) {
  return std::to_string(written) + (written == 1 ? " file" : " files") + " written, " +
         std::to_string(kept) + " kept.";
}

void ExtractArchive(const std::string& Path, const Strategy& strategy, PassEvents* events) {
  PassEvents unwatched;
  PassEvents& told = events != nullptr ? *events : unwatched;
  // Standard output or error led into the archive or into a name that is
  // to be written (the shell made it, so it would be kept) is refused
  // before anything goes there; by name first, as the open may fail.
  RefuseConsoleInto(IdentityOfName(Path), Path);
  FileStream archive(Path, FileMode::kOpenRead);
  RefuseConsoleInto(archive.Identity(), Path);
  // Entry names replace each ".fsd" of the path: without one, every entry
  // would be named as the archive itself, and nothing could be taken out.
  if (Path.find(kArchivePattern) == std::string::npos)
    RaiseFileError(ErrorKind::EFCreateError, Path,
                   "The archive's name has no lower-case .fsd to form entry names from");
  ReplacementLookup names = PrepareReplacementLookup(Path, strategy.listed_lookup);
  std::string written_into = DisconnectConsoleFromReplacements(names, EntriesBacked(archive));
  if (!written_into.empty())
    RaiseFileError(ErrorKind::EFCreateError, written_into, BusyFileError());
  archive.SetPosition(0);
  uint32_t entry_count = ReadWord(archive);
  ReadWord(archive);  // HeaderWord
  TMas items = ReadTable(archive, entry_count, nullptr, nullptr);
  ListTable(items, archive.Size());

  std::vector<size_t> with_data;  // positions in items
  uint64_t bytes = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].Offset == 0) continue;
    with_data.push_back(i);
    bytes += DataLength(items, i, archive.Size());
  }
  told.Begin(items, bytes);
  unsigned threads = std::max(1u, strategy.worker_threads);
  std::vector<std::vector<char>> buffers(threads);
  // The file made for the entry in each place of the window; none: kept.
  std::vector<std::unique_ptr<NewFile>> made(kWindow);
  uint32_t written = 0, kept = 0;
  RunInOrder(
      with_data.size(), threads, kWindow,
      [&](size_t k, unsigned worker) {
        const TEntry& entry = items[with_data[k]];
        // A name that is there is kept, and the entry's data is not read.
        if (ReplacementNameTaken(names, entry.Index)) return;
        auto file = std::make_unique<NewFile>(ReplacementName(Path, entry.Index));
        CopyEntry(archive, entry.Offset, DataLength(items, with_data[k], archive.Size()), *file,
                  buffers[worker]);
        made[k % kWindow] = std::move(file);
      },
      [&] {
        for (std::unique_ptr<NewFile>& file : made) file.reset();
      },
      [&](size_t k) {
        std::unique_ptr<NewFile> file = std::move(made[k % kWindow]);
        const TEntry& entry = items[with_data[k]];
        if (file && file->Commit()) {
          ++written;
        } else {
          ++kept;
          told.Kept(ReplacementName(Path, entry.Index));
        }
        told.Advance(1, DataLength(items, with_data[k], archive.Size()));
      });
  told.End();
  ConsoleWriteLine(ExtractSummary(written, kept));
}
