#include "archive/read_ahead.h"

#include <algorithm>
#include <utility>

#include "platform/file_stream.h"

namespace {

// Files up to this size are held in memory until their entry is placed.
constexpr uint64_t kReadAheadLimit = 64 << 10;

}  // namespace

ReplacementReadAhead::ReplacementReadAhead(const ReplacementLookup& lookup,
                                           std::vector<uint32_t> indexes, unsigned threads)
    : lookup_(lookup), indexes_(std::move(indexes)), chunks_(kChunksAhead) {
  size_t count = (indexes_.size() + kChunkEntries - 1) / kChunkEntries;
  work_ = std::make_unique<OrderedWork>(count, threads, kChunksAhead,
                                        [this](size_t c, unsigned) {
                                          ReadChunk(c, &chunks_[c % kChunksAhead]);
                                        });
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
    size_t start = chunk->bytes.size();
    // What does not fit in the chunk is read when its entry is placed.
    uint64_t room = start < kChunkBytes ? kChunkBytes - start : 0;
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
    } catch (...) {
      // Failed at its entry, and not before: the entries ahead of it are
      // placed first.
      found.kind = FoundReplacement::Kind::kFailed;
      found.failure = std::current_exception();
    }
  }
}

const FoundReplacement& ReplacementReadAhead::Found(size_t k) {
  size_t c = k / kChunkEntries;
  Chunk& chunk = chunks_[c % kChunksAhead];
  if (c != current_chunk_) {
    current_chunk_ = c;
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
