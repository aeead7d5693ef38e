/*
 * Win32 versions of the tree helpers, built on Walk, which lists a tree with FindFirstFileW and
 * visits children before their directory. Every path goes through LongForm, so trees deeper than
 * MAX_PATH still work. SnapshotFiles keeps the plain files Walk reports, RemoveTree deletes in the
 * order Walk gives, and CreateNewFile relies on CREATE_NEW.
 */
#include <windows.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "platform/wide_win32.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The C run-time's file functions stop at MAX_PATH; the wide API does not,
// given the "\\?\" form of an absolute path.
std::wstring LongForm(const fs::path& path) {
  return L"\\\\?\\" + fs::absolute(path).wstring();
}

// Calls `visit(relative, whole, attributes)` for everything below
// `directory`, children before their directory; links are not followed.
void Walk(const std::wstring& directory, const std::wstring& relative,
          const std::function<void(const std::wstring&, const std::wstring&, DWORD)>& visit) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
  // A folder that is missing or cannot be listed gives no visits.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring whole = directory + L"\\" + name;
    // Relative names use "/" at every level, so snapshot keys match the POSIX ones: file c in
    // folder b gives "b/c".
    std::wstring below = relative.empty() ? name : relative + L"/" + name;
    DWORD attributes = found.dwFileAttributes;
    // Directories that are reparse points, such as junctions and directory links, are visited but
    // not entered.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      Walk(whole, below, visit);
    visit(below, whole, attributes);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

std::map<std::string, std::string> SnapshotFiles(const fs::path& root) {
  std::map<std::string, std::string> files;
  Walk(LongForm(root), L"", [&](const std::wstring& relative, const std::wstring& whole,
                               DWORD attributes) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return;
    files[Narrow(relative)] = ReadBytes(fs::path(whole));
  });
  return files;
}

void RemoveTree(const fs::path& root) {
  std::wstring top = LongForm(root);
  Walk(top, L"", [](const std::wstring&, const std::wstring& whole, DWORD attributes) {
    // The read-only attribute is cleared first, since DeleteFileW refuses a read-only file;
    // children come before their folder, so each folder is empty when it is removed.
    SetFileAttributesW(whole.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      RemoveDirectoryW(whole.c_str());
    else
      DeleteFileW(whole.c_str());
  });
  // The root, which Walk does not visit, goes last; every failure along the way is ignored.
  RemoveDirectoryW(top.c_str());
}

bool CreateNewFile(const fs::path& path, const std::string& bytes) {
  // CREATE_NEW fails when anything already has the name, and that failure is returned as false.
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
               put == bytes.size();
  CloseHandle(file);
  if (!whole) throw std::runtime_error("cannot write " + path.u8string());
  return true;
}
