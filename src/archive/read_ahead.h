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
    kData,      // the whole file, in `data`
    kOpenHere,  // a file too large to hold, or one that changed while it was
                // read: to be opened and copied when its entry is placed
    kFailed,    // opening it failed, with `failure`, to be thrown at its entry
  };
  Kind kind = Kind::kNone;
  std::vector<char> data;
  std::exception_ptr failure;
};

// Finds and reads the replacement files of chosen entries ahead of the
// pass, on worker threads, and hands back what it found strictly in their
// order: a file that fails to open fails when its entry is reached.
class ReplacementReadAhead {
 public:
  // The replacement files of entries `indexes`, in that order.
  ReplacementReadAhead(const ReplacementLookup& lookup, std::vector<uint32_t> indexes,
                       unsigned threads);

  // What was found for indexes[k], waiting for it. Asked for k = 0, 1, 2 ...
  // in turn, each as often as wanted until the next is asked.
  const FoundReplacement& Found(size_t k);

 private:
  // Replacement files held ahead of their entries, at most.
  static constexpr size_t kWindow = 64;

  const ReplacementLookup& lookup_;
  std::vector<uint32_t> indexes_;
  std::vector<FoundReplacement> found_;
  size_t current_ = static_cast<size_t>(-1);
  // Started last, once everything its work uses is built.
  std::unique_ptr<OrderedWork> work_;
};

#endif  // FSDPACK_ARCHIVE_READ_AHEAD_H_
