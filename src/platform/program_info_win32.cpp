/*
 * Reports the same process facts on Windows: the executable's file name from its module path, no
 * address-space limit, the process id, and a code address's offset from its module's base.
 */
#include <windows.h>

#include "platform/program_info.h"
#include "platform/wide_win32.h"

// Windows tells the executable's name itself.
void NoteProgramPath(const char*) {}

std::string ProgramFileName() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // A length equal to the buffer size means the name was cut short, so the buffer doubles, 260
    // to 520, and the call repeats.
    DWORD length = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    if (length < buffer.size()) {
      std::string path = Narrow(buffer.substr(0, length));
      return path.substr(path.find_last_of("\\/") + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

// No limit of that kind here.
uint64_t AddressSpaceLimit() { return UINT64_MAX; }

unsigned long ProcessId() { return GetCurrentProcessId(); }

uint32_t ImageRelativeAddress(const void* code) {
  HMODULE module = nullptr;
  if (code == nullptr ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const wchar_t*>(code), &module))
    return 0;
  // An HMODULE is the module's base address; the unchanged-refcount flag leaves no FreeLibrary
  // owed.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code) -
                               reinterpret_cast<uintptr_t>(module));
}
