#include "archive/read_ahead.h"

#include <algorithm>
#include <new>
#include <utility>

#include "archive/layout.h"
#include "platform/file_stream.h"

namespace {

// Files up to this size are held in memory until their entry is placed.
constexpr uint64_t kReadAheadLimit = 64 << 10;

}  // namespace

ReplacementReadAhead::ReplacementReadAhead(const ReplacementLookup& lookup,
                                           std::vector<uint32_t> indexes,
                                           const std::vector<bool>& follows,
                                           FileStream* created, unsigned threads)
    : lookup_(lookup), indexes_(std::move(indexes)), created_(created), chunks_(kChunksAhead) {
  size_t count = (indexes_.size() + kChunkEntries - 1) / kChunkEntries;
  dense_.assign(count, created_ != nullptr);
  follows_previous_.assign(count, false);
  for (size_t k = 0; k < indexes_.size() && created_ != nullptr; ++k) {
    if (k % kChunkEntries == 0)
      follows_previous_[k / kChunkEntries] = k > 0 && follows[k];
    else if (!follows[k])
      dense_[k / kChunkEntries] = false;
  }
  work_ = std::make_unique<OrderedWork>(count, threads, kChunksAhead,
                                        [this](size_t c, unsigned) {
                                          Chunk* chunk = &chunks_[c % kChunksAhead];
                                          ReadChunk(c, chunk);
                                          WriteChunk(c, chunk);
                                        });
}

ReplacementReadAhead::~ReplacementReadAhead() {
  {
    std::lock_guard<std::mutex> lock(turn_mutex_);
    stopping_ = true;
  }
  turn_given_.notify_all();
}

void ReplacementReadAhead::ReadChunk(size_t c, Chunk* chunk) const {
  size_t first = c * kChunkEntries;
  size_t end = std::min(indexes_.size(), first + kChunkEntries);
  chunk->bytes.clear();
  chunk->found.assign(end - first, FoundReplacement());
  chunk->starts.assign(end - first, 0);
  for (size_t k = first; k < end; ++k) {
    FoundReplacement& found = chunk->found[k - first];
    uint32_t index = indexes_[k];
    if (!MayHaveReplacement(lookup_, index)) continue;
    // Where its block starts if the chunk is written as it stands: the
    // zeros before it are there already.
    size_t before = chunk->bytes.size();
    size_t start = static_cast<size_t>(AlignUp(before));
    // What does not fit in the chunk is read when its entry is placed.
    uint64_t room = start < kChunkBytes ? kChunkBytes - start : 0;
    chunk->bytes.resize(start);
    try {
      switch (ReadSmallFile(ReplacementName(lookup_.path, index),
                            std::min<uint64_t>(kReadAheadLimit, room), &chunk->bytes)) {
        case SmallFile::kNone: break;
        case SmallFile::kWhole:
          found.kind = FoundReplacement::Kind::kData;
          found.size = chunk->bytes.size() - start;
          chunk->starts[k - first] = start;
          break;
        case SmallFile::kTooLarge: found.kind = FoundReplacement::Kind::kOpenHere; break;
      }
    } catch (const std::bad_alloc&) {
      // No memory to hold it ahead (a limit on the process's address
      // space): it is read when its entry is placed, as without readers.
      found.kind = FoundReplacement::Kind::kOpenHere;
    } catch (...) {
      // Failed at its entry, and not before: the entries ahead of it are
      // placed first.
      found.kind = FoundReplacement::Kind::kFailed;
      found.failure = std::current_exception();
    }
    // An empty file adds no bytes, and no zeros before them either.
    if (chunk->bytes.size() == start) chunk->bytes.resize(before);
  }
}

void ReplacementReadAhead::WriteChunk(size_t c, Chunk* chunk) {
  chunk->written = false;
  chunk->write_failure = nullptr;
  if (!dense_[c]) return;
  for (const FoundReplacement& found : chunk->found)
    if (found.kind != FoundReplacement::Kind::kData) return;
  uint64_t from;
  {
    std::unique_lock<std::mutex> lock(turn_mutex_);
    turn_given_.wait(lock, [&] { return stopping_ || turn_ == c; });
    if (stopping_) return;
    from = turn_from_;
  }
  uint64_t start = AlignUp(from);
  const FoundReplacement& last = chunk->found.back();
  uint64_t position = start + chunk->starts.back() + last.size;
  // A block the table cannot point to fails at its entry, in the pass.
  if (start + chunk->starts.back() > UINT32_MAX) return;
  try {
    // The zeros before the first block too, where bytes follow them, so
    // that a disk that fills up among them leaves what writing every byte
    // in order leaves.
    static const char kZeros[15] = {};
    if (from < start && !chunk->bytes.empty())
      created_->WriteAt(from, kZeros, static_cast<size_t>(start - from));
    created_->WriteAt(start, chunk->bytes.data(), chunk->bytes.size());
  } catch (...) {
    chunk->write_failure = std::current_exception();
    return;
  }
  chunk->written = true;
  chunk->start = start;
  if (c + 1 < dense_.size() && follows_previous_[c + 1]) GiveTurn(c + 1, position);
}

void ReplacementReadAhead::GiveTurn(size_t c, uint64_t from) {
  {
    std::lock_guard<std::mutex> lock(turn_mutex_);
    turn_ = c;
    turn_from_ = from;
  }
  turn_given_.notify_all();
}

const FoundReplacement& ReplacementReadAhead::Found(size_t k) {
  size_t c = k / kChunkEntries;
  Chunk& chunk = chunks_[c % kChunksAhead];
  if (c != current_chunk_) {
    current_chunk_ = c;
    if (dense_[c]) {
      bool given;
      {
        std::lock_guard<std::mutex> lock(turn_mutex_);
        given = turn_ == c;
      }
      // The chunk before wrote up to it; else everything before it is
      // written out here, and it is its turn.
      if (!given) {
        created_->Flush();
        GiveTurn(c, created_->Position());
      }
    }
    // Reading a chunk fails only where every file's failure is kept: a
    // failure here is the system's (memory), and the run's.
    work_->Take(c);
  }
  FoundReplacement& found = chunk.found[k - c * kChunkEntries];
  if (k != current_) {
    current_ = k;
    if (found.kind == FoundReplacement::Kind::kData)
      found.data = chunk.bytes.data() + chunk.starts[k - c * kChunkEntries];
  }
  return found;
}

bool ReplacementReadAhead::Written(size_t k, WrittenChunk* written) {
  size_t c = k / kChunkEntries;
  if (k % kChunkEntries != 0) return false;
  Chunk& chunk = chunks_[c % kChunksAhead];
  if (chunk.write_failure) std::rethrow_exception(chunk.write_failure);
  if (!chunk.written) return false;
  written->end = std::min(indexes_.size(), k + kChunkEntries);
  written->start = chunk.start;
  written->starts = chunk.starts.data();
  written->position = chunk.start + chunk.starts.back() + chunk.found.back().size;
  // A chunk of empty files wrote nothing, not even the zeros before it.
  written->written_end = chunk.bytes.empty() ? 0 : chunk.start + chunk.bytes.size();
  return true;
}
