#ifndef FSDPACK_PLATFORM_HANDLE_WIN32_H_
#define FSDPACK_PLATFORM_HANDLE_WIN32_H_

// A NativeFile as the Windows API takes it, and a place in a file as
// ReadFile and WriteFile take it.

#include <windows.h>

#include <stdint.h>

#include "platform/native_io.h"

inline HANDLE AsHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }
inline NativeFile AsNativeFile(HANDLE handle) { return reinterpret_cast<NativeFile>(handle); }

inline OVERLAPPED OverlappedAt(uint64_t offset) {
  OVERLAPPED overlapped = {};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

#endif  // FSDPACK_PLATFORM_HANDLE_WIN32_H_
