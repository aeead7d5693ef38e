#include "archive/placement.h"

#include <exception>
#include <new>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/layout.h"
#include "archive/pass_events.h"
#include "archive/read_ahead.h"
#include "archive/replacement_lookup.h"
#include "archive/replacement_name.h"
#include "archive/strategy.h"
#include "platform/failure.h"
#include "platform/file.h"

namespace {

// A long block is copied in pieces of this size, so that progress is told
// as it goes.
constexpr uint64_t kProgressPiece = 64 << 20;

// Copies the entry's `length` bytes of old data from `source` into its
// block; tells progress piece by piece, `held` bytes in all.
void CopyOldData(const File& old, uint64_t source, uint64_t length, uint64_t held,
                 ArchiveWriter& created, PassEvents& events) {
  uint64_t done = 0;
  while (length - done > kProgressPiece) {
    created.Copy(old, source + done, kProgressPiece);
    done += kProgressPiece;
    events.Advance(0, kProgressPiece);
  }
  created.Copy(old, source + done, length - done);
  events.Advance(1, held > done ? held - done : 0);
}

// Fills the block of entry `index` from `replacement`, as long as that file
// is now (one that shrinks meanwhile fails the copy); where it is not open
// (there is none), from the old archive's `length` bytes at `source`.
void CopyReplacementOrOldData(const File& replacement, uint32_t index, const File& old,
                              uint64_t source, uint64_t length, uint64_t held,
                              ArchiveWriter& created, PassEvents& events) {
  if (!replacement.IsOpen()) return CopyOldData(old, source, length, held, created, events);
  created.Copy(replacement, 0, replacement.Size());
  events.Replaced(index, replacement.Size(), length);
  events.Advance(1, held);
}

// Gives every entry with data its block in the new archive, in old-offset
// order, and records where the block starts: the plain way, one entry at a
// time, each replacement file tested for and then opened.
void PlaceBlocksOneByOne(const ReplacementLookup& lookup, TMas& items, const File& old,
                         ArchiveWriter& created, PassEvents& events) {
  for (size_t i = 0; i < items.size(); ++i) {
    TEntry& entry = items[i];
    if (entry.Offset == 0) continue;
    uint64_t length = DataLength(items, i, old.Size());
    uint64_t held = DataHeld(items, i, old.Size());
    uint64_t source = entry.Offset;
    entry.Offset = static_cast<uint32_t>(created.StartBlock(entry.Index));
    CopyReplacementOrOldData(OpenReplacement(lookup, entry.Index), entry.Index, old, source,
                             length, held, created, events);
  }
}

// The entries with data that may have a replacement file: positions in
// `items`, their indexes, and whether each one's block comes right after
// the one before's, with no other entry's between them.
struct Candidates {
  std::vector<size_t> positions;
  std::vector<uint32_t> indexes;
  std::vector<bool> follows;
};

Candidates CandidatesOf(const ReplacementLookup& lookup, const TMas& items) {
  Candidates candidates;
  bool follows = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].Offset == 0) continue;
    if (MayHaveReplacement(lookup, items[i].Index)) {
      candidates.positions.push_back(i);
      candidates.indexes.push_back(items[i].Index);
      candidates.follows.push_back(follows);
      follows = true;
    } else {
      follows = false;
    }
  }
  return candidates;
}

// The same blocks and the same failures with far fewer system calls.
// Entries whose data lies back to back in the old archive travel as one run
// of copies, which the writer moves as cheaply as it can. Replacement files
// are found and read ahead on other threads and taken here in placement
// order, so that a failing one fails when its entry is reached; a chunk of
// them that came whole and follows one another is written in one piece.
class BlockPlacer {
 public:
  BlockPlacer(const ReplacementLookup& lookup, unsigned threads, TMas& items, const File& old,
              ArchiveWriter& created, PassEvents& events)
      : lookup_(lookup),
        items_(items),
        old_(old),
        created_(created),
        events_(events),
        candidates_(CandidatesOf(lookup, items)),
        read_ahead_(lookup, candidates_.indexes, candidates_.follows, threads) {}

  void PlaceAll() {
    size_t i = 0;
    while (i < items_.size() && items_[i].Offset == 0) ++i;
    while (i < items_.size()) {
      const FoundReplacement* found = TakeFinding(i);
      if (found == nullptr || found->kind == FoundReplacement::Kind::kNone) {
        i = CopyRun(i);
      } else if (const WholeChunk* chunk = WholeChunkThatFits()) {
        i = PlaceChunk(*chunk);
      } else if (found->kind == FoundReplacement::Kind::kFailed) {
        std::rethrow_exception(found->failure);
      } else {
        PlaceReplacement(i, *found);
        PassCandidate();
        ++i;
      }
    }
  }

 private:
  // Entries gathered into one run of copies, at most, and the data a run
  // moves before the next begins, so that progress is told as it goes.
  static constexpr size_t kRunEntries = 4096;
  static constexpr uint64_t kRunBytes = 64 << 20;

  // Takes what the read-ahead found for the entry at `i`, once, and gives it
  // again until the entry is passed; null for an entry that may have no
  // replacement file.
  const FoundReplacement* TakeFinding(size_t i) {
    if (next_candidate_ >= candidates_.positions.size() ||
        candidates_.positions[next_candidate_] != i)
      return nullptr;
    if (taken_ == nullptr) taken_ = &read_ahead_.Take(next_candidate_);
    return taken_;
  }

  void PassCandidate() {
    ++next_candidate_;
    taken_ = nullptr;
  }

  // Whether the entry at `i` is copied from the old archive: it has no
  // replacement file, and is then passed.
  bool PassIfCopiedFromOld(size_t i) {
    const FoundReplacement* found = TakeFinding(i);
    if (found == nullptr) return true;
    if (found->kind != FoundReplacement::Kind::kNone) return false;
    PassCandidate();
    return true;
  }

  // The chunk the candidate taken last begins, where it came whole and its
  // last block starts where the table can point; else null.
  const WholeChunk* WholeChunkThatFits() const {
    const WholeChunk* chunk = read_ahead_.WholeChunkAt(next_candidate_);
    if (chunk == nullptr ||
        AlignUp(created_.Position()) + chunk->starts[chunk->entries - 1] > UINT32_MAX)
      return nullptr;
    return chunk;
  }

  // Writes the chunk as it stands; returns the entry after its last.
  size_t PlaceChunk(const WholeChunk& chunk) {
    uint64_t start = created_.StartBlock(candidates_.indexes[next_candidate_]);
    created_.Write(chunk.bytes, chunk.size);
    size_t i = 0;
    for (size_t j = 0; j < chunk.entries; ++j) {
      const FoundReplacement& found = j == 0 ? *taken_ : read_ahead_.Take(next_candidate_ + j);
      i = candidates_.positions[next_candidate_ + j];
      TEntry& entry = items_[i];
      events_.Replaced(entry.Index, found.size, DataLength(items_, i, old_.Size()));
      uint64_t held = DataHeld(items_, i, old_.Size());
      entry.Offset = static_cast<uint32_t>(start + chunk.starts[j]);
      events_.Advance(1, held);
    }
    next_candidate_ += chunk.entries;
    taken_ = nullptr;
    return i + 1;
  }

  void PlaceReplacement(size_t i, const FoundReplacement& found) {
    TEntry& entry = items_[i];
    uint64_t length = DataLength(items_, i, old_.Size());
    uint64_t held = DataHeld(items_, i, old_.Size());
    uint64_t source = entry.Offset;
    entry.Offset = static_cast<uint32_t>(created_.StartBlock(entry.Index));
    if (found.kind == FoundReplacement::Kind::kData) {
      created_.Write(found.data, found.size);
      events_.Replaced(entry.Index, found.size, length);
      events_.Advance(1, held);
      return;
    }
    // As it is now; gone meanwhile, the old data stands.
    File file =
        File::OpenIfFile(ReplacementName(lookup_.path, entry.Index), FileMode::kReadShared);
    CopyReplacementOrOldData(file, entry.Index, old_, source, length, held, created_, events_);
  }

  // Copies the entry at `first`, which comes from the old archive, and the
  // ones after it that come from the old archive too, whose data is all
  // there and follows on from theirs, and whose blocks start where a table
  // can point; returns the entry after the run. An entry that is not so goes
  // by itself, failing as the plain way fails.
  size_t CopyRun(size_t first) {
    if (TakeFinding(first) != nullptr) PassCandidate();
    uint64_t run_source = items_[first].Offset;
    uint64_t source = run_source;
    uint64_t position = created_.Position();
    blocks_.clear();
    size_t i = first;
    while (i < items_.size() && i - first < kRunEntries) {
      TEntry& entry = items_[i];
      uint64_t length = DataLength(items_, i, old_.Size());
      uint64_t start = AlignUp(position);
      bool whole = length == 0 || entry.Offset + length <= old_.Size();
      if (entry.Offset != source || !whole || start > UINT32_MAX) break;
      // A block longer than a run goes by itself, in pieces.
      if (length > kRunBytes) break;
      if (i > first && (source - run_source >= kRunBytes || !PassIfCopiedFromOld(i))) break;
      if (length > 0) blocks_.push_back({start, length, entry.Index});
      source += length;
      position = start + length;
      entry.Offset = static_cast<uint32_t>(start);
      ++i;
    }
    if (i == first) {
      TEntry& entry = items_[first];
      uint64_t length = DataLength(items_, first, old_.Size());
      uint64_t held = DataHeld(items_, first, old_.Size());
      uint64_t from = entry.Offset;
      entry.Offset = static_cast<uint32_t>(created_.StartBlock(entry.Index));
      CopyOldData(old_, from, length, held, created_, events_);
      return first + 1;
    }
    created_.CopyBlocks(old_, run_source, blocks_);
    events_.Advance(i - first, source - run_source);
    return i;
  }

  const ReplacementLookup& lookup_;
  TMas& items_;
  const File& old_;
  ArchiveWriter& created_;
  PassEvents& events_;
  Candidates candidates_;
  ReplacementReadAhead read_ahead_;
  size_t next_candidate_ = 0;  // the first candidate not placed or passed
  const FoundReplacement* taken_ = nullptr;  // what was found for it, once taken
  std::vector<ArchiveWriter::Block> blocks_;  // of a run, one per entry with data
};

// Places every block the fast way where the strategy has one. The fast
// ways need memory of their own: threads, data read ahead, views. Where
// that runs short, what they placed is dropped and every block is placed
// again the plain way, which needs no more than a run without them, so that
// the run completes wherever the plain way does.
void PlaceBlocksEitherWay(const ReplacementLookup& lookup, const Strategy& strategy,
                          TMas& items, const std::vector<unsigned char>& slots, const File& old,
                          ArchiveWriter& created, PassEvents& events) {
  if (strategy.merged_copies) {
    created.Settle();
    uint64_t table_end = created.Position();
    try {
      BlockPlacer(lookup, strategy.worker_threads, items, old, created, events).PlaceAll();
      return;
    } catch (const std::bad_alloc&) {
    }
    for (TEntry& entry : items)
      entry.Offset = LoadWord(slots.data() + size_t{entry.Index} * kSlotSize);
    created.Rewind(table_end);
    events.Begin(items, DataBytes(items, old.Size()));
  }
  PlaceBlocksOneByOne(lookup, items, old, created, events);
}

}  // namespace

void PlaceBlocks(const ReplacementLookup& lookup, const Strategy& strategy, TMas& items,
                 const std::vector<unsigned char>& slots, const File& old,
                 ArchiveWriter& created, PassEvents& events) {
  try {
    PlaceBlocksEitherWay(lookup, strategy, items, slots, old, created, events);
    created.Settle();
  } catch (const Failure&) {
    // What waits belongs to the blocks before the one that failed: it is
    // written first, and a failure there, an earlier block's, is the one
    // that leaves.
    created.Settle();
    throw;
  }
}
