#include "archive/extract.h"

#include <stdint.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "util/ordered_work.h"
#include "archive/pass_events.h"
#include "archive/pass_start.h"
#include "archive/replacement_lookup.h"
#include "archive/replacement_name.h"
#include "archive/table.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/file.h"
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
// A worker takes an eighth of them at a time, so that threads meet once per
// few dozen files.
constexpr size_t kWindow = 256;
// An entry's data moves in pieces of at most this size.
constexpr size_t kPieceSize = 1 << 20;
// Short entries lie one after another: one read brings this much of the
// archive, the data of the next entries with it.
constexpr size_t kReadSpan = 256 << 10;

// What a worker read of the archive last: `bytes` from `start` on.
struct ArchiveSpan {
  uint64_t start = UINT64_MAX;  // none
  std::vector<char> bytes;
};

// Copies `length` bytes of data at `offset` into a new file, from the span
// read last where it holds them; a span read here runs to `span_end` (the
// end of the entries the worker takes with this one), kReadSpan at most.
// Returns the bytes told to `events` as they went: those of a long entry,
// piece by piece.
uint64_t CopyEntry(const File& archive, uint64_t offset, uint64_t length,
                   uint64_t span_end, NewFile& file, ArchiveSpan& span, PassEvents& events) {
  bool held = offset >= span.start && offset - span.start <= span.bytes.size() &&
              length <= span.bytes.size() - (offset - span.start);
  if (!held && length <= kReadSpan) {
    span.start = UINT64_MAX;
    size_t want = static_cast<size_t>(
        std::max(length, std::min<uint64_t>(span_end > offset ? span_end - offset : 0, kReadSpan)));
    span.bytes.resize(want);
    size_t got = archive.ReadAtMost(offset, span.bytes.data(), want);
    span.bytes.resize(got);
    span.start = offset;
    held = length <= span.bytes.size();
  }
  if (held) {
    file.Write(span.bytes.data() + (offset - span.start), static_cast<size_t>(length));
    return 0;
  }
  // Longer, or not all there: piece by piece, failing where the data ends.
  // The buffer holds no span meanwhile, whatever happens.
  span.start = UINT64_MAX;
  uint64_t done = 0;
  while (done < length) {
    size_t piece = static_cast<size_t>(std::min<uint64_t>(length - done, kPieceSize));
    span.bytes.resize(piece);
    archive.ReadAt(offset + done, span.bytes.data(), piece);
    file.Write(span.bytes.data(), piece);
    done += piece;
    events.Advance(0, piece);
  }
  return done;
}

}  // namespace

std::string ExtractSummary(uint32_t written, uint32_t kept) {
  return std::to_string(written) + (written == 1 ? " file" : " files") + " written, " +
         std::to_string(kept) + " kept.";
}

void ExtractArchive(const std::string& Path, const Strategy& strategy,
                    const EntrySelection& selection, PassEvents* events) {
  PassEvents unwatched;
  PassEvents& told = events != nullptr ? *events : unwatched;
  // Standard output or error led into the archive or into a name that is
  // to be written (the shell made it, so it would be kept) is refused
  // before anything goes there.
  PassStart start = StartPass(Path, PassKind::kExtract, strategy);
  const File& archive = start.archive;
  const ReplacementLookup& names = start.lookup;
  uint32_t entry_count = EntryCountOf(start);
  HeaderWordOf(start);
  TMas items = ReadTable(archive, entry_count, nullptr);
  std::vector<bool> slots_with_data = SlotsWithData(items);
  CheckSelection(selection, Path, entry_count, &slots_with_data);
  ListTable(items, archive.Size());

  std::vector<size_t> with_data;  // positions in items
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].Offset != 0 && IsSelected(selection, items[i].Index)) with_data.push_back(i);
  told.Begin(items, DataBytes(items, archive.Size()));
  unsigned threads = std::max(1u, strategy.worker_threads);
  std::vector<ArchiveSpan> spans(threads);
  // The file made for the entry in each place of the window; none: kept.
  std::vector<std::unique_ptr<NewFile>> made(kWindow);
  std::vector<uint64_t> told_ahead(kWindow);  // bytes of each told while made
  uint32_t written = 0, kept = 0;
  RunInOrder(
      with_data.size(), threads, kWindow,
      [&](size_t k, unsigned worker) {
        const TEntry& entry = items[with_data[k]];
        // A name that is there is kept, and the entry's data is not read.
        told_ahead[k % kWindow] = 0;
        if (ReplacementNameTaken(names, entry.Index)) return;
        auto file = std::make_unique<NewFile>(ReplacementName(Path, entry.Index), ".fsdunpack-");
        // A worker takes kWindow / 8 entries at a time: a span read for the
        // first of them holds the rest where they lie back to back.
        size_t last = std::min(with_data.size(), k + kWindow / 8) - 1;
        uint64_t span_end = items[with_data[last]].Offset +
                            DataLength(items, with_data[last], archive.Size());
        told_ahead[k % kWindow] =
            CopyEntry(archive, entry.Offset, DataLength(items, with_data[k], archive.Size()),
                      span_end, *file, spans[worker], told);
        made[k % kWindow] = std::move(file);
      },
      [&] {
        // What the workers made and hold goes, their memory with it.
        for (std::unique_ptr<NewFile>& file : made) file.reset();
        for (ArchiveSpan& span : spans) span = ArchiveSpan();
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
        uint64_t held = DataHeld(items, with_data[k], archive.Size());
        uint64_t ahead = told_ahead[k % kWindow];
        told.Advance(1, held > ahead ? held - ahead : 0);
      });
  told.End();
  ConsoleWriteLine(ExtractSummary(written, kept));
}
