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

// The files of a whole chunk, laid out as they stand in the new archive:
// each at the next multiple of 16 from the chunk's start, zeros between.
struct WholeChunk {
  const char* bytes;
  size_t size;              // to the end of the last file with bytes
  const size_t* starts;     // of each file, from the chunk's start
  size_t entries;
};

// Finds and reads the replacement files of chosen entries ahead of the
// pass, on worker threads, and hands back what it found strictly in their
// order, so that a file that fails to open fails when its entry is reached.
// It only reads: the pass writes what it hands back.
//
// Threads meet once per chunk of entries, not once per entry: a worker
// reads the files of a whole chunk into one buffer of its own, laid out as
// they will stand in the new archive, and hands the chunk over finished. A
// chunk holds at most kChunkBytes of data; a file that does not fit is
// opened when its entry is placed.
class ReplacementReadAhead {
 public:
  // The replacement files of entries `indexes`, in that order.
  // `follows[k]`: no entry with data lies between the entries of
  // indexes[k - 1] and indexes[k].
  ReplacementReadAhead(const ReplacementLookup& lookup, std::vector<uint32_t> indexes,
                       const std::vector<bool>& follows, unsigned threads);

  // Takes what was found for indexes[k], waiting for it. Taken for k = 0, 1,
  // 2 ... in turn, each once; the data stays until the next chunk's first
  // entry is taken. A failure of the workers' own (memory) is thrown here.
  const FoundReplacement& Take(size_t k);

  // Where indexes[k], taken last, begins a chunk whose files all came whole
  // and whose entries follow one another with no other data between: the
  // chunk, which the pass may write as it stands. Else null.
  const WholeChunk* WholeChunkAt(size_t k) const;

 private:
  // Entries per chunk, the data a chunk holds at most, and the chunks read
  // ahead of placement at most.
  static constexpr size_t kChunkEntries = 256;
  static constexpr size_t kChunkBytes = 2 << 20;
  static constexpr size_t kChunksAhead = 4;

  struct Chunk {
    // kChunkBytes, had once and used again, and never zeroed: the files'
    // bytes fill it, and only the few zeros between them are written.
    std::unique_ptr<char[]> bytes;
    size_t used = 0;
    std::vector<FoundReplacement> found;
    std::vector<size_t> starts;  // of each kData file in `bytes`
    WholeChunk whole;
    bool is_whole = false;
  };
  void ReadChunk(size_t c, Chunk* chunk) const;

  const ReplacementLookup& lookup_;
  std::vector<uint32_t> indexes_;
  std::vector<bool> dense_;  // per chunk: its entries follow one another
  std::vector<Chunk> chunks_;
  size_t current_chunk_ = static_cast<size_t>(-1);
  // Started last, once everything its work uses is built.
  std::unique_ptr<OrderedWork> work_;
};

#endif  // FSDPACK_ARCHIVE_READ_AHEAD_H_
