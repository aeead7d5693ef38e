#ifndef FSDPACK_ARCHIVE_READ_AHEAD_H_
#define FSDPACK_ARCHIVE_READ_AHEAD_H_

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "archive/replacement_lookup.h"
#include "util/ordered_work.h"

class FileStream;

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

// A chunk of files a reader wrote into the new archive itself.
struct WrittenChunk {
  size_t end = 0;              // the first k after it
  uint64_t start = 0;          // where its first block starts
  const size_t* starts = nullptr;  // each block's start from `start`
  uint64_t position = 0;       // where the last block ends
  uint64_t written_end = 0;    // where the last byte written ends; 0: none
};

// Finds and reads the replacement files of chosen entries ahead of the
// pass, on worker threads, and hands back what it found strictly in their
// order: a file that fails to open fails when its entry is reached.
//
// Threads meet once per chunk of entries, not once per entry: a worker
// reads the files of a whole chunk into one buffer of its own, each at the
// next multiple of 16 with zeros between, and hands the chunk over
// finished. A chunk holds at most kChunkBytes of data; a file that does not
// fit is opened when its entry is placed.
//
// Given the new archive, a worker also writes a chunk there itself, when
// every file of it came whole and its entries follow one another with no
// other data between them: in turn, once every byte before the chunk is in
// the file, so that a failure (a full disk) leaves what writing in order
// leaves. Its turn comes from the pass, which writes out what it holds when
// it reaches the chunk, or straight from the worker of the chunk before,
// which wrote up to it.
class ReplacementReadAhead {
 public:
  // The replacement files of entries `indexes`, in that order.
  // `follows[k]`: no entry with data lies between the entries of
  // indexes[k - 1] and indexes[k]. `created`: the new archive, or null for
  // no writing here.
  ReplacementReadAhead(const ReplacementLookup& lookup, std::vector<uint32_t> indexes,
                       const std::vector<bool>& follows, FileStream* created,
                       unsigned threads);
  ~ReplacementReadAhead();

  // What was found for indexes[k], waiting for it. Asked for k = 0, 1, 2 ...
  // in turn, each as often as wanted until the next is asked; its data
  // stays until the next chunk's first entry is asked for. Where a worker
  // may write the chunk that k begins, everything the new archive holds so
  // far is written out first.
  const FoundReplacement& Found(size_t k);

  // Whether indexes[k] begins a chunk: Found(k) may then write out what the
  // new archive holds, so it is asked only where the pass has placed every
  // block before.
  static bool BeginsChunk(size_t k) { return k % kChunkEntries == 0; }

  // Whether a worker wrote the chunk that indexes[k] begins, and where;
  // asked after Found(k). A failure of that writing is thrown here.
  bool Written(size_t k, WrittenChunk* written);

 private:
  // Entries per chunk, the data a chunk holds at most, and the chunks read
  // ahead of placement at most.
  static constexpr size_t kChunkEntries = 256;
  static constexpr size_t kChunkBytes = 2 << 20;
  static constexpr size_t kChunksAhead = 4;
  static constexpr size_t kNoChunk = static_cast<size_t>(-1);

  struct Chunk {
    std::vector<char> bytes;
    std::vector<FoundReplacement> found;
    std::vector<size_t> starts;  // of each kData file in `bytes`
    bool written = false;
    uint64_t start = 0;  // in the new archive, when written
    std::exception_ptr write_failure;
  };
  void ReadChunk(size_t c, Chunk* chunk) const;
  void WriteChunk(size_t c, Chunk* chunk);
  // Chunk c's turn to be written, the file ending at `from`: its first
  // block starts at the next multiple of 16.
  void GiveTurn(size_t c, uint64_t from);

  const ReplacementLookup& lookup_;
  std::vector<uint32_t> indexes_;
  FileStream* created_;
  // Per chunk: whether its entries follow one another, and whether its
  // first follows the chunk before's last.
  std::vector<bool> dense_;
  std::vector<bool> follows_previous_;
  std::vector<Chunk> chunks_;
  size_t current_chunk_ = kNoChunk;
  size_t current_ = kNoChunk;

  std::mutex turn_mutex_;
  std::condition_variable turn_given_;
  size_t turn_ = kNoChunk;  // the chunk whose turn it is to be written
  uint64_t turn_from_ = 0;
  bool stopping_ = false;

  // Started last, once everything its work uses is built.
  std::unique_ptr<OrderedWork> work_;
};

#endif  // FSDPACK_ARCHIVE_READ_AHEAD_H_
