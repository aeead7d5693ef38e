#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/console_native.h"
#include "platform/file_native.h"
#include "platform/handle_win32.h"
#include "platform/wide_win32.h"

namespace {

// The console's I/O result codes are Windows error codes already, but for a
// full disk, which the run-time reports as its own code.
int InOutResult(DWORD error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return kIoDiskFull;
  return static_cast<int>(error);
}

bool IsHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

FileIdentity IdentityOfHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return IsHandle(handle) ? NativeIdentity(AsNativeFile(handle)) : FileIdentity();
}

}  // namespace

void NativeConsoleStart() {
  // No error boxes: a console tool reports on standard error and goes on.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

bool NativeStderrIsTerminal() {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return IsHandle(err) && GetConsoleMode(err, &mode);
}

ConsoleWindowFacts NativeConsoleWindow() {
  ConsoleWindowFacts facts;
  DWORD processes[4];
  facts.processes_attached = GetConsoleProcessList(processes, 4);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  facts.input_is_the_console = IsHandle(in) && GetConsoleMode(in, &mode);
  HWND window = GetConsoleWindow();
  // IsWindowVisible lives in user32, which a console tool need not load:
  // asked only where the answer matters, a console of this process alone.
  if (window != nullptr && facts.processes_attached == 1) {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    using IsVisible = BOOL(WINAPI*)(HWND);
    auto is_visible = user32 == nullptr ? nullptr
        : reinterpret_cast<IsVisible>(
              reinterpret_cast<void (*)()>(GetProcAddress(user32, "IsWindowVisible")));
    facts.window_visible = is_visible != nullptr && is_visible(window);
  }
  return facts;
}

FileIdentity NativeStdoutIdentity() { return IdentityOfHandle(STD_OUTPUT_HANDLE); }

FileIdentity NativeStderrIdentity() { return IdentityOfHandle(STD_ERROR_HANDLE); }

bool NativeStdoutIsTerminal() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return IsHandle(out) && GetFileType(out) == FILE_TYPE_CHAR;
}

int NativeWriteStdout(const char* data, size_t count) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsHandle(out)) return ERROR_INVALID_HANDLE;
  // Names (the heading of each of several archives) are shown whole on a
  // console, in UTF-16 as the failure report is; a file or a pipe gets the
  // bytes as they are. The rest is ASCII, the same either way.
  DWORD mode = 0;
  bool ascii = std::all_of(data, data + count, [](char c) { return (c & 0x80) == 0; });
  if (!ascii && GetConsoleMode(out, &mode)) {
    std::wstring wide = Widen(std::string(data, count));
    DWORD put = 0;
    for (size_t at = 0; at < wide.size(); at += put) {
      if (!WriteConsoleW(out, wide.data() + at, static_cast<DWORD>(wide.size() - at), &put,
                         nullptr) ||
          put == 0)
        return InOutResult(GetLastError());
    }
    return 0;
  }
  // A pipe whose reader is gone fails here with ERROR_BROKEN_PIPE or
  // ERROR_NO_DATA, which is a failed write like any other.
  DWORD error = 0;
  bool written = WriteAll(data, count, [&](const char* some, size_t size) {
    int64_t put = NativeWriteSome(AsNativeFile(out), some, size);
    if (put < 0) error = GetLastError();
    return put;
  });
  return written ? 0 : error != 0 ? InOutResult(error) : kIoDiskFull;
}

int NativeReadStdin(char* data, size_t count, size_t* got) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  *got = 0;
  // No input handle, a closed one, or a pipe whose writer is gone: the end
  // of the input. Wine hands a process started with its standard input
  // closed a handle that fails every read with ERROR_INVALID_FUNCTION.
  if (!IsHandle(in)) return 0;
  DWORD read = 0;
  if (!ReadFile(in, data, static_cast<DWORD>(count), &read, nullptr)) {
    DWORD error = GetLastError();
    bool ended = error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ||
                 error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION;
    return ended ? 0 : InOutResult(error);
  }
  *got = read;
  return 0;
}

bool NativeReadConsoleLine(std::string* line, bool* ended, int* code) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!IsHandle(in) || !GetConsoleMode(in, &mode)) return false;
  // The console hands over the line as typed, in UTF-16, once Enter is
  // pressed; a line longer than one read comes in several.
  std::wstring wide;
  wchar_t chunk[512];
  for (;;) {
    DWORD got = 0;
    if (!ReadConsoleW(in, chunk, sizeof chunk / sizeof chunk[0], &got, nullptr)) {
      *code = InOutResult(GetLastError());
      return true;
    }
    if (got == 0) break;
    wide.append(chunk, got);
    if (wide.back() == L'\n') break;
  }
  // Ctrl+Z at the start of a line is the console's end of input.
  *ended = wide.empty() || wide[0] == 0x1A;
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) wide.pop_back();
  if (!*ended) *line = Narrow(wide);
  return true;
}

void NativeWriteStderr(const std::string& text) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!IsHandle(err) || text.empty()) return;
  std::wstring wide = Widen(text);
  DWORD mode = 0;
  if (GetConsoleMode(err, &mode)) {
    // A console shows every character: the user reads the real name.
    const wchar_t* data = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
      DWORD put = 0;
      if (!WriteConsoleW(err, data, left, &put, nullptr) || put == 0) return;
      data += put;
      left -= put;
    }
    return;
  }
  // A file or a pipe gets the bytes of the OEM code page, as a console of
  // that code page would show them; what it cannot spell becomes "?".
  int size = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()),
                                 nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  std::vector<char> oem(static_cast<size_t>(size));
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), oem.data(),
                      size, nullptr, nullptr);
  WriteAll(oem.data(), oem.size(), [&](const char* some, size_t size) {
    return NativeWriteSome(AsNativeFile(err), some, size);
  });
}
