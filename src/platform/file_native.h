#ifndef FSDPACK_PLATFORM_FILE_NATIVE_H_
#define FSDPACK_PLATFORM_FILE_NATIVE_H_

// Inside the platform layer: the system's file primitives beneath File, one
// implementation per OS (file_posix.cpp, file_win32.cpp). Errors come back
// as the system's error code.

#include <stdint.h>

#include <string>

#include "platform/file.h"
#include "platform/native_io.h"

// Opens the regular file `path` without sharing, or with kReadShared shared
// only with other such opens. Returns 0 and sets `file` and `size`, or
// returns the system error code.
int NativeOpen(const std::string& path, FileMode mode, NativeFile* file, uint64_t* size);
// `shared`: opened with kReadShared, or otherwise not among the files held.
void NativeClose(NativeFile file, bool shared);
// Whether an open that failed with `error` proves that the name holds no
// file, so that no separate existence test is needed.
bool NativeErrorMeansNoFile(int error);

// One transfer of at most `count` bytes at `offset`, retried when
// interrupted: the bytes moved, 0 at the end of the file, -1 on error.
int64_t NativeReadAt(NativeFile file, void* data, size_t count, uint64_t offset);
// One write of at most `count` bytes where the file's own position is,
// retried when interrupted: the bytes written, -1 on error (errno or
// GetLastError tells which). With WriteAll, the loop every writer uses.
int64_t NativeWriteSome(NativeFile file, const char* data, size_t count);
// Unknown for anything but a regular file.
FileIdentity NativeIdentity(NativeFile file);

#endif  // FSDPACK_PLATFORM_FILE_NATIVE_H_
