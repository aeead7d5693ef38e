#ifndef FSDPACK_PLATFORM_NATIVE_IO_H_
#define FSDPACK_PLATFORM_NATIVE_IO_H_

// What the implementations of every OS share: one type for an open file and
// one loop that writes everything.

#include <stddef.h>
#include <stdint.h>

// An open file of the system's: a descriptor on POSIX, a HANDLE on Windows.
using NativeFile = intptr_t;
// No file: -1 on POSIX, INVALID_HANDLE_VALUE (also -1) on Windows.
constexpr NativeFile kNoFile = -1;

// Writes all `count` bytes at `data` through `write_some(data, count)`, one
// transfer of at most `count` bytes that returns how many it moved, 0 or
// less on a failure. Whether everything was written.
template <typename WriteSome>
bool WriteAll(const char* data, size_t count, WriteSome write_some) {
  while (count > 0) {
    int64_t put = static_cast<int64_t>(write_some(data, count));
    if (put <= 0) return false;
    data += put;
    count -= static_cast<size_t>(put);
  }
  return true;
}

#endif  // FSDPACK_PLATFORM_NATIVE_IO_H_
