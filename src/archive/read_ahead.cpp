#include "archive/read_ahead.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <utility>

#include "archive/layout.h"
#include "platform/file.h"

namespace {

// Files up to this size are held in memory until their entry is placed.
constexpr uint64_t kReadAheadLimit = 64 << 10;

}  // namespace

ReplacementReadAhead::ReplacementReadAhead(const ReplacementLookup& lookup,
                                           std::vector<uint32_t> indexes,
                                           const std::vector<bool>& follows, unsigned threads)
    : lookup_(lookup), indexes_(std::move(indexes)), chunks_(kChunksAhead) {
  size_t count = (indexes_.size() + kChunkEntries - 1) / kChunkEntries;
  dense_.assign(count, true);
  for (size_t k = 0; k < indexes_.size(); ++k)
    if (k % kChunkEntries != 0 && !follows[k]) dense_[k / kChunkEntries] = false;
  work_ = std::make_unique<OrderedWork>(
      count, threads, kChunksAhead,
      [this](size_t c, unsigned) { ReadChunk(c, &chunks_[c % kChunksAhead]); });
}

void ReplacementReadAhead::ReadChunk(size_t c, Chunk* chunk) const {
  size_t first = c * kChunkEntries;
  size_t end = std::min(indexes_.size(), first + kChunkEntries);
  chunk->used = 0;
  chunk->found.assign(end - first, FoundReplacement());
  chunk->starts.assign(end - first, 0);
  bool whole = dense_[c];
  for (size_t k = first; k < end; ++k) {
    FoundReplacement& found = chunk->found[k - first];
    uint32_t index = indexes_[k];
    if (MayHaveReplacement(lookup_, index)) {
      // Where its block starts if the chunk is written as it stands.
      size_t start = static_cast<size_t>(AlignUp(chunk->used));
      // What does not fit in the chunk is read when its entry is placed.
      size_t room = static_cast<size_t>(std::min<uint64_t>(kReadAheadLimit, kChunkBytes - start));
      size_t size = 0;
      try {
        if (!chunk->bytes) chunk->bytes.reset(new char[kChunkBytes]);
        switch (ReadSmallFile(ReplacementName(lookup_.path, index), chunk->bytes.get() + start,
                              room, &size)) {
          case SmallFile::kNone: break;
          case SmallFile::kWhole:
            found.kind = FoundReplacement::Kind::kData;
            found.size = size;
            chunk->starts[k - first] = start;
            // An empty file adds no bytes, and no zeros before them either.
            if (size > 0) {
              memset(chunk->bytes.get() + chunk->used, 0, start - chunk->used);
              chunk->used = start + size;
            }
            break;
          case SmallFile::kTooLarge: found.kind = FoundReplacement::Kind::kOpenHere; break;
        }
      } catch (const std::bad_alloc&) {
        // No memory to hold it ahead: it is read when its entry is placed.
        found.kind = FoundReplacement::Kind::kOpenHere;
      } catch (...) {
        // Failed at its entry, and not before: the entries ahead of it are
        // placed first.
        found.kind = FoundReplacement::Kind::kFailed;
        found.failure = std::current_exception();
      }
    }
    whole = whole && found.kind == FoundReplacement::Kind::kData;
  }
  chunk->is_whole = whole;
  for (size_t k = first; k < end; ++k) {
    FoundReplacement& found = chunk->found[k - first];
    if (found.kind == FoundReplacement::Kind::kData)
      found.data = chunk->bytes.get() + chunk->starts[k - first];
  }
  chunk->whole = {chunk->bytes.get(), chunk->used, chunk->starts.data(), end - first};
}

const FoundReplacement& ReplacementReadAhead::Take(size_t k) {
  size_t c = k / kChunkEntries;
  if (c != current_chunk_) {
    // Reading a chunk fails only where every file's failure is kept: a
    // failure here is the system's (memory).
    work_->Take(c);
    current_chunk_ = c;
  }
  return chunks_[c % kChunksAhead].found[k - c * kChunkEntries];
}

const WholeChunk* ReplacementReadAhead::WholeChunkAt(size_t k) const {
  if (k % kChunkEntries != 0) return nullptr;
  const Chunk& chunk = chunks_[(k / kChunkEntries) % kChunksAhead];
  return chunk.is_whole ? &chunk.whole : nullptr;
}
