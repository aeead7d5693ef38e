/*
 * Lists directories and makes them through the wide-character Windows calls, turning UTF-8 paths
 * into UTF-16 and found names back into UTF-8.
 */
#include <windows.h>

#include "platform/directory.h"
#include "platform/wide_win32.h"

size_t DirectoryPartLength(const std::string& path) {
  // The separators are ASCII, which no byte of a longer UTF-8 sequence is.
  size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? 0 : separator + 1;
}

bool ListDirectory(const std::string& directory_part,
                   const std::function<void(const std::string& name, bool may_be_link)>& visit) {
  WIN32_FIND_DATAW found;
  // The directory part ends in a separator or is empty, so appending "*" matches every name in it:
  // "C:\data\" becomes "C:\data\*".
  HANDLE search = FindFirstFileW(WidePath(directory_part + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    // A reparse point covers symbolic links and junctions.
    visit(Narrow(found.cFileName), (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
  } while (FindNextFileW(search, &found));
  // FindNextFileW fails with ERROR_NO_MORE_FILES at the end; any other error means the listing
  // stopped early.
  bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

int MakeDirectory(const std::string& path) {
  if (CreateDirectoryW(WidePath(path).c_str(), nullptr)) return 0;
  DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS ? 0 : static_cast<int>(error);
}
