#ifndef FSDPACK_ARCHIVE_STRATEGY_H_
#define FSDPACK_ARCHIVE_STRATEGY_H_

// How a pass goes about its work. Every strategy gives the same bytes, the
// same failure at the same entry and the same files kept; they differ in how
// many system calls that takes. The tools run the fast one; the tests run
// every pass both ways and compare.
struct Strategy {
  // Threads that read replacement files, or make fsdunpack's files, ahead of
  // the pass; 1: the pass does it all itself, one entry after another.
  unsigned worker_threads = 1;
  // Replacement files found from one listing of their directory, rather
  // than by a test of each entry's name.
  bool listed_lookup = false;
  // Blocks that stay back to back travel as one copy, and short ones are
  // read many at a time, rather than each entry copied by itself.
  bool merged_copies = false;
  // Long copies inside the kernel, where the system has such a copy, and
  // copies written straight from a view of the source where it can map one.
  bool kernel_copies = false;
  // Room for the new archive set aside on the disk before it is written,
  // where its file system writes faster so.
  bool reserved_room = false;
};

// One entry after another, each replacement name tested and each block
// copied by itself: the plain way, the reference for every other.
inline Strategy PlainStrategy() { return Strategy(); }

// Whether `strategy` takes any way but the plain one.
inline bool TakesFastWays(const Strategy& strategy) {
  return strategy.worker_threads > 1 || strategy.listed_lookup || strategy.merged_copies ||
         strategy.kernel_copies || strategy.reserved_room;
}

#endif  // FSDPACK_ARCHIVE_STRATEGY_H_
