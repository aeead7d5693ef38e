#ifndef FSDPACK_ARCHIVE_READ_AHEAD_H_
#define FSDPACK_ARCHIVE_READ_AHEAD_H_

#include <stddef.h>
#include <stdint.h>

#include <exception>
#include <memory>
#include <vector>

#include "archive/replacement_lookup.h"
#include "util/ordered_work.h"

// What was found ahead of placement for one entry.
struct FoundReplacement {
  enum class Kind {
    kNone,      // no replacement file
    kData,      // the whole file, `size` bytes at `data`
    kOpenHere,  // a file too large to hold, or one that changed while it was
                // read: to be opened and copied when its entry is placed
    kFailed,    // opening it failed, with `failure`, to be thrown at its entry
  };
  Kind kind = Kind::kNone;
  const char* data = nullptr;
  size_t size = 0;
  std::exception_ptr failure;
};

// Finds and reads the replacement files of chosen entries ahead of the
// pass, on worker threads, and hands back what it found strictly in their
// order: a file that fails to open fails when its entry is reached.
//
// Threads meet once per chunk of entries, not once per entry: a worker
// reads the files of a whole chunk into one buffer of its own and hands the
// chunk over finished. A chunk holds at most kChunkBytes of data; a file
// that does not fit is opened when its entry is placed.
class ReplacementReadAhead {
 public:
  // The replacement files of entries `indexes`, in that order.
  ReplacementReadAhead(const ReplacementLookup& lookup, std::vector<uint32_t> indexes,
                       unsigned threads);

  // What was found for indexes[k], waiting for it. Asked for k = 0, 1, 2 ...
  // in turn, each as often as wanted until the next is asked; its data
  // stays until the next chunk's first entry is asked for.
  const FoundReplacement& Found(size_t k);

 private:
  // Entries per chunk, the data a chunk holds at most, and the chunks read
  // ahead of placement at most.
  static constexpr size_t kChunkEntries = 256;
  static constexpr size_t kChunkBytes = 2 << 20;
  static constexpr size_t kChunksAhead = 4;

  struct Chunk {
    std::vector<char> bytes;
    std::vector<FoundReplacement> found;
    std::vector<size_t> starts;  // of each kData file in `bytes`
  };
  void ReadChunk(size_t c, Chunk* chunk) const;

  const ReplacementLookup& lookup_;
  std::vector<uint32_t> indexes_;
  std::vector<Chunk> chunks_;
  size_t current_chunk_ = static_cast<size_t>(-1);
  size_t current_ = static_cast<size_t>(-1);
  // Started last, once everything its work uses is built.
  std::unique_ptr<OrderedWork> work_;
};

#endif  // FSDPACK_ARCHIVE_READ_AHEAD_H_
