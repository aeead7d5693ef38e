#include "archive/placement.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "archive/layout.h"
#include "archive/pass_events.h"
#include "archive/read_ahead.h"
#include "archive/replacement_lookup.h"
#include "archive/replacement_name.h"
#include "archive/strategy.h"
#include "platform/failure.h"
#include "platform/file_stream.h"

namespace {

// Starts the entry's block at the next multiple of 16 in the new archive and
// records that place as its Offset.
void StartBlock(TEntry& entry, FileStream& created) {
  uint64_t start = BlockStart(created.Position());
  created.SetPosition(start);
  entry.Offset = static_cast<uint32_t>(start);
}

// Gives every entry with data its block in the new archive, in old-offset
// order, and records where the block starts: the plain way, one entry at a
// time, each replacement file tested for and then opened.
void PlaceBlocksOneByOne(const ReplacementLookup& replacements, TMas& items,
                         FileStream& old, FileStream& created, PassEvents& events) {
  for (size_t i = 0; i < items.size(); ++i) {
    TEntry& entry = items[i];
    if (entry.Offset == 0) continue;
    uint64_t length = DataLength(items, i, old.Size());
    old.SetPosition(entry.Offset);
    StartBlock(entry, created);
    uint64_t start = created.Position();
    if (AppendReplacement(replacements, entry.Index, created))
      events.Replaced(entry.Index, created.Position() - start, length);
    else
      created.CopyFrom(old, length);
    events.Advance(1, DataHeld(items, i, old.Size()));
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

// The same blocks, the same bytes, the same failures at the same entries,
// with far fewer system calls. Blocks that stay back to back travel as one
// copy; short ones are read many at a time straight into the write buffer;
// replacement files are found and read ahead on other threads, and taken
// here in placement order, so that a failing one fails when its entry is
// reached, with every block before it in place.
class BlockPlacer {
 public:
  BlockPlacer(const ReplacementLookup& lookup, unsigned threads, TMas& items, FileStream& old,
              FileStream& created, PassEvents& events)
      : lookup_(lookup),
        items_(items),
        old_(old),
        created_(created),
        events_(events),
        candidates_(CandidatesOf(lookup, items)),
        read_ahead_(lookup, candidates_.indexes, candidates_.follows, &created, threads) {}

  // Places every block. Copies of the old archive's blocks may wait in
  // the new archive's stream as pieces of a view of the old one: they are
  // written before the old archive is closed, and before any failure is
  // let out, as one of them may fail first (the old archive cut short
  // meanwhile), for an earlier entry, and that is the failure the run meets.
  void PlaceAll() {
    try {
      PlaceInOrder();
      created_.Flush();
    } catch (const Failure&) {
      try {
        created_.Flush();
      } catch (const Failure& earlier) {
        if (earlier.kind == ErrorKind::EReadError) throw;
      }
      throw;
    }
  }

 private:
  void PlaceInOrder() {
    size_t i = 0;
    while (i < items_.size() && items_[i].Offset == 0) ++i;
    while (i < items_.size()) {
      const FoundReplacement* found = FoundFor(i);
      if (found == nullptr || found->kind == FoundReplacement::Kind::kNone) {
        if (found != nullptr) ++next_candidate_;
        i = CopyRun(i);
        continue;
      }
      WrittenChunk written;
      if (read_ahead_.Written(next_candidate_, &written)) {
        i = PlaceWrittenChunk(written);
        continue;
      }
      if (found->kind == FoundReplacement::Kind::kFailed) std::rethrow_exception(found->failure);
      PlaceReplacement(i, *found);
      ++next_candidate_;
      ++i;
    }
  }

  // Entries gathered into one run of copies, at most, and the data a run
  // moves before the next begins, so that progress is told as it goes.
  static constexpr size_t kRunEntries = 4096;
  static constexpr uint64_t kRunBytes = 64 << 20;

  // What the read-ahead found for the entry at `i`, waiting for it; null for
  // an entry that may have no replacement file.
  const FoundReplacement* FoundFor(size_t i) {
    if (next_candidate_ >= candidates_.positions.size() ||
        candidates_.positions[next_candidate_] != i)
      return nullptr;
    return &read_ahead_.Found(next_candidate_);
  }

  // Whether the entry at `i` is copied from the old archive: it has no
  // replacement file. A candidate with a file, or whose lookup failed, is
  // left for PlaceAll, so that the run before it is copied first.
  bool CopiedFromOld(size_t i) {
    if (next_candidate_ < candidates_.positions.size() &&
        candidates_.positions[next_candidate_] == i &&
        ReplacementReadAhead::BeginsChunk(next_candidate_))
      return false;  // it may be written as part of its chunk: PlaceAll asks
    const FoundReplacement* found = FoundFor(i);
    if (found == nullptr) return true;
    if (found->kind != FoundReplacement::Kind::kNone) return false;
    ++next_candidate_;
    return true;
  }

  // Takes the blocks of a chunk the read-ahead wrote as they are; returns
  // the entry after its last.
  size_t PlaceWrittenChunk(const WrittenChunk& written) {
    size_t i = 0;
    for (size_t k = next_candidate_; k < written.end; ++k) {
      i = candidates_.positions[k];
      TEntry& entry = items_[i];
      uint64_t held = DataHeld(items_, i, old_.Size());
      const FoundReplacement& found = read_ahead_.Found(k);
      events_.Replaced(entry.Index, found.size, DataLength(items_, i, old_.Size()));
      entry.Offset = static_cast<uint32_t>(written.start + written.starts[k - next_candidate_]);
      events_.Advance(1, held);
    }
    next_candidate_ = written.end;
    created_.PassWritten(written.position, written.written_end);
    return i + 1;
  }

  void PlaceReplacement(size_t i, const FoundReplacement& found) {
    TEntry& entry = items_[i];
    uint64_t length = DataLength(items_, i, old_.Size());
    uint32_t old_offset = entry.Offset;
    StartBlock(entry, created_);
    if (found.kind == FoundReplacement::Kind::kData) {
      created_.WriteBuffer(found.data, found.size);
      events_.Replaced(entry.Index, found.size, length);
      events_.Advance(1, DataHeld(items_, i, old_.Size()));
      return;
    }
    // As it is now; gone meanwhile, the old data stands.
    std::string name = ReplacementName(lookup_.path, entry.Index);
    std::unique_ptr<FileStream> file = FileStream::OpenIfFile(name, FileMode::kOpenReadShared);
    if (file) {
      uint64_t size = file->Size();
      created_.CopyFrom(*file, size);
      file->Close();
      events_.Replaced(entry.Index, size, length);
    } else {
      old_.SetPosition(old_offset);
      created_.CopyFrom(old_, length);
    }
    events_.Advance(1, DataHeld(items_, i, old_.Size()));
  }

  // Copies the entry at `first` and the ones after it that come from the old
  // archive too, whose data is all there and whose blocks start where a
  // table can point; returns where the run ended. The entry at `first` is
  // known to come from the old archive. An entry that is not so
  // goes by itself, failing as the plain way fails.
  size_t CopyRun(size_t first) {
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
      if (i > first && (source - run_source >= kRunBytes || !CopiedFromOld(i))) break;
      if (length > 0) blocks_.push_back({start, length});
      source += length;
      position = start + length;
      entry.Offset = static_cast<uint32_t>(start);
      ++i;
    }
    if (i == first) {
      TEntry& entry = items_[first];
      uint64_t length = DataLength(items_, first, old_.Size());
      old_.SetPosition(entry.Offset);
      StartBlock(entry, created_);
      // Whole runs' worth at a time, so that progress is told as it goes;
      // each a multiple of the copy's chunk, so that a source that runs out
      // leaves what one copy would.
      constexpr uint64_t kPiece = kCopyChunkSize * 1024;
      uint64_t done = 0;
      while (length - done > kPiece) {
        created_.CopyFrom(old_, kPiece);
        done += kPiece;
        events_.Advance(0, kPiece);
      }
      created_.CopyFrom(old_, length - done);
      uint64_t held = DataHeld(items_, first, old_.Size());
      events_.Advance(1, held > done ? held - done : 0);
      return first + 1;
    }
    JoinBlocks();
    uint64_t end_before = created_.Size();
    uint64_t position_before = created_.Position();
    old_.SetPosition(run_source);
    try {
      created_.CopyScattered(old_, segments_.data(), segments_.size());
    } catch (const Failure& failure) {
      // Copies that waited to be written, of this run or earlier ones,
      // failed block by block: nothing to redo.
      if (failure.kind != ErrorKind::EReadError || created_.FailedBlockByBlock()) throw;
      // The archive was cut short since it was opened. Entries that lie
      // back to back went as one piece, but they fail one by one: the run
      // is taken back and copied entry by entry, so that every entry before
      // the one that runs out stays whole and that one keeps what the plain
      // way keeps of it.
      created_.DiscardFrom(end_before);
      created_.SetPosition(position_before);
      CopyEntryByEntry(first, i, run_source);
    }
    created_.SetPosition(position);
    events_.Advance(i - first, source - run_source);
    return i;
  }

  // Blocks that lie back to back both ways travel as one segment where
  // together they are long: one copy, inside the kernel where it can. Short
  // ones go each by itself, which a view of the old archive can take.
  void JoinBlocks() {
    segments_.clear();
    for (size_t b = 0; b < blocks_.size();) {
      size_t e = b + 1;
      uint64_t length = blocks_[b].length;
      while (e < blocks_.size() && blocks_[e - 1].at + blocks_[e - 1].length == blocks_[e].at)
        length += blocks_[e++].length;
      if (e - b > 1 && length >= kShortSegment)
        segments_.push_back({blocks_[b].at, length, false});
      else
        segments_.insert(segments_.end(), blocks_.begin() + b, blocks_.begin() + e);
      b = e;
    }
  }

  // The entries from `first` to `end`, whose data lies back to back from
  // `source` on in the old archive, copied one after another.
  void CopyEntryByEntry(size_t first, size_t end, uint64_t source) {
    for (size_t i = first; i < end; ++i) {
      TEntry& entry = items_[i];
      entry.Offset = static_cast<uint32_t>(source);
      uint64_t length = DataLength(items_, i, old_.Size());
      old_.SetPosition(source);
      StartBlock(entry, created_);
      created_.CopyFrom(old_, length);
      source += length;
    }
  }

  const ReplacementLookup& lookup_;
  TMas& items_;
  FileStream& old_;
  FileStream& created_;
  PassEvents& events_;
  Candidates candidates_;
  ReplacementReadAhead read_ahead_;
  size_t next_candidate_ = 0;  // the first candidate not placed or passed
  std::vector<CopySegment> blocks_;  // of a run, one per entry with data
  std::vector<CopySegment> segments_;  // the same, joined where that pays
};

}  // namespace

uint64_t BlockStart(uint64_t position) {
  uint64_t start = AlignUp(position);
  if (start > UINT32_MAX) Raise(ErrorKind::ERangeError, kRangeCheckError);
  return start;
}

void PlaceBlocks(const ReplacementLookup& lookup, const Strategy& strategy, TMas& items,
                 const std::vector<unsigned char>& slots, FileStream& old, FileStream& created,
                 PassEvents& events) {
  if (strategy.merged_copies) {
    // The fast ways need memory of their own: threads, data read ahead,
    // views. Where that runs short, what they placed is dropped and every
    // block is placed again the plain way, which needs no more than a run
    // without them, so that the run completes wherever the plain way does.
    created.Flush();
    uint64_t table_end = created.Position();
    try {
      BlockPlacer(lookup, strategy.worker_threads, items, old, created, events).PlaceAll();
      return;
    } catch (const std::bad_alloc&) {
    }
    for (TEntry& entry : items)
      entry.Offset = LoadWord(slots.data() + size_t{entry.Index} * kSlotSize);
    created.Rewind(table_end);
    old.ReleaseViews();
    events.Begin(items, DataBytes(items, old.Size()));
  }
  PlaceBlocksOneByOne(lookup, items, old, created, events);
}
