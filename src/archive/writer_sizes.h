#ifndef FSDPACK_ARCHIVE_WRITER_SIZES_H_
#define FSDPACK_ARCHIVE_WRITER_SIZES_H_

// The sizes the new archive's writer works with, shared by the files that
// make it up (archive_writer.cpp, writer_copies.cpp, writer_comparison.cpp).

#include <stddef.h>
#include <stdint.h>

// Large enough that a run of small entries costs a few system calls per
// megabyte rather than one per entry.
constexpr size_t kBufferSize = 1 << 20;
constexpr uint64_t kPageSize = 4096;

// Where in a page the buffers' bytes lie, against where they lie in the
// file. A copy between two addresses a little apart modulo a page runs at a
// fraction of its speed (loads alias the stores just made), so the bytes
// read ahead and those waiting to be written keep a quarter and half a page
// off the file's page offsets, away from the file and from each other.
constexpr size_t kReadAheadSkew = 1024;
constexpr size_t kWriteSkew = 2048;

// Copies at least this long go through the kernel's own copy where it has
// one, if source and target lie alike within their pages: elsewhere that
// copy goes page by page and is slower than a read and a write.
constexpr uint64_t kKernelCopyMinimum = 256 << 10;

// Blocks shorter than this go each by itself, which a view can take;
// blocks back to back are joined only into copies at least this long.
constexpr uint64_t kShortSegment = 64 << 10;

// Short blocks go from a view of the old archive mapped this much at a
// time (docs/performance.md tells why these sizes).
constexpr uint64_t kMappedWindow = 8 << 20;

// What waits to be written, pieces of views included, goes out once it
// reaches this much: a write costs more on some file systems than copying a
// short run twice.
constexpr uint64_t kGatheredWrite = 1 << 20;

// The zeros between the blocks of a gathered write: at most this many.
constexpr uint64_t kMappedGap = 4096;
inline const char kZeros[kMappedGap] = {};

// A buffer whose bytes start `skew` off the page offset of `file_position`.
inline char* Skewed(char* buffer, uint64_t file_position, size_t skew) {
  uintptr_t address = reinterpret_cast<uintptr_t>(buffer);
  return buffer + (file_position + skew - address) % kPageSize;
}

#endif  // FSDPACK_ARCHIVE_WRITER_SIZES_H_
