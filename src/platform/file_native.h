#ifndef FSDPACK_PLATFORM_FILE_NATIVE_H_
#define FSDPACK_PLATFORM_FILE_NATIVE_H_

// The operating system's file primitives beneath FileStream, one
// implementation per OS. Errors come back as the system's error code.

#include <stdint.h>

#include <string>

#include "platform/file_stream.h"
#include "platform/native_io.h"

bool NativeIsFile(const std::string& path);
bool NativeNameExists(const std::string& path);

// Opens the regular file `path` without sharing, or with kOpenReadShared
// shared only with other such opens. Returns 0 and sets `file` and `size`,
// or returns the system error code. Nothing is emptied here.
int NativeOpen(const std::string& path, FileMode mode, intptr_t* file, uint64_t* size);
// `shared`: opened with kOpenReadShared.
void NativeClose(intptr_t file, bool shared);

// Whether an open that failed with `error` proves that the name holds no
// file, so that no separate existence test is needed.
bool NativeErrorMeansNoFile(int error);

// Unknown for anything but a regular file.
FileIdentity NativeIdentity(intptr_t file);
FileIdentity NativeIdentityOfName(const std::string& path);
// `path` is the name `file` was opened by.
bool NativeMayHaveOtherNames(intptr_t file, const std::string& path);

NameFacts NativeFactsOfName(const std::string& path);
int NativeReplaceableError(const std::string& path);

// One transfer of at most `count` bytes at `offset`, retried when interrupted:
// the bytes moved, 0 at the end of the file, -1 on error.
int64_t NativeReadAt(intptr_t file, void* data, size_t count, uint64_t offset);
int64_t NativeWriteAt(intptr_t file, const void* data, size_t count,
                      uint64_t offset);
// One write of at most `count` bytes where the file's own position is,
// retried when interrupted: the bytes written, -1 on error (errno or
// GetLastError tells which). With WriteAll, the loop every writer uses.
int64_t NativeWriteSome(NativeFile file, const char* data, size_t count);

// One slice of memory that a scattered read fills.
struct NativeSlice {
  char* data;
  size_t size;
};
// Fills `slices`, in order, from the file's consecutive bytes at `offset`,
// retrying partial reads: the bytes read, fewer only at the end of the file
// or on an error. The slices lie in one buffer, in increasing order, and the
// gaps between them are zeros before and after. At most kMaxSlices at a time.
constexpr size_t kMaxSlices = 1024;
uint64_t NativeReadScattered(intptr_t file, const NativeSlice* slices, size_t count,
                             uint64_t offset);
// 0, or the system error code.
int NativeTruncate(intptr_t file, uint64_t size);

// Copies inside the kernel, without the data passing through this process:
// the bytes copied, 0 when the source has none left at `from_offset`, or -1
// when the system cannot do it for these files (the caller then reads and
// writes instead, which also tells a real failure's side).
int64_t NativeCopy(intptr_t from, uint64_t from_offset, intptr_t to,
                   uint64_t to_offset, uint64_t count);

// A view of `length` bytes of `file` from `offset` (a multiple of
// kMappedViewAlignment), mapped for reading, or null where the system
// cannot map the file or cannot write from a mapping (NativeWriteGathered).
// This process never reads the view itself, only the system's writes do,
// so a file cut short meanwhile makes those fail rather than the process.
constexpr uint64_t kMappedViewAlignment = 1 << 16;
const char* NativeMapView(intptr_t file, uint64_t offset, size_t length);
void NativeUnmapView(const char* view, size_t length);

// One piece of a gathered write.
struct NativePiece {
  const char* data;
  size_t size;
};
// Writes `pieces` back to back at `offset` of `file`, as few system calls as
// it takes: whether all of them went in. What went in before a failure or
// a short write (a full disk, a view of a file cut short) stays.
constexpr size_t kMaxPieces = 1024;
bool NativeWriteGathered(intptr_t file, uint64_t offset, const NativePiece* pieces, size_t count);

#endif  // FSDPACK_PLATFORM_FILE_NATIVE_H_
