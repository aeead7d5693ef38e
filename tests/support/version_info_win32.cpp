// Prints the version information Explorer shows for each executable named,
// one "<file>: <key>=<value>" line per string, for the test that checks it.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  const wchar_t* keys[] = {L"FileVersion",     L"ProductVersion", L"FileDescription",
                           L"LegalCopyright", L"OriginalFilename", L"ProductName"};
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(argv[i], &ignored);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoW(argv[i], 0, size, info.data())) {
      std::printf("%ls: no version information\n", argv[i]);
      status = 1;
      continue;
    }
    for (const wchar_t* key : keys) {
      std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
      wchar_t* value = nullptr;
      UINT length = 0;
      if (VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) &&
          length > 0) {
        std::printf("%ls=%ls\n", key, value);
      } else {
        std::printf("%ls missing\n", key);
        status = 1;
      }
    }
  }
  return status;
}
