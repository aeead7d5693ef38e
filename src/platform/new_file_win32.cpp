#include "platform/new_file.h"

#include <string.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/handle_win32.h"
#include "platform/held_wait.h"
#include "platform/wide_win32.h"

// Antivirus, indexers and sync clients open a file the moment it is closed
// or named, so nothing here is done by name once the file exists: it is
// created under a temporary name with no sharing, so that no other program
// can open it at all, and to be deleted when closed, so that the system
// removes it however the process ends; written; given its name by a hard
// link made through the handle; and closed, which deletes the temporary
// name alone. The name appears with the file complete, and a name made
// meanwhile by someone else, even a link that leads nowhere, is never
// replaced: the link refuses it.
//
// A file system without hard links (FAT, exFAT) is found out by the first
// link it refuses. That file is copied to a second temporary file, which
// takes the name by a rename through its handle; every later one is marked
// for deletion once created, a mark that can be taken back, and takes its
// name itself the same way.

namespace {

// How a file gets its name.
constexpr int kByLink = 0;
constexpr int kByRename = 1;

// Process-wide, and reached from several threads: set once a link is
// refused for want of hard links.
std::atomic<bool> no_hard_links{false};
// Process-wide: tests take the way of a file system without hard links.
std::atomic<bool> links_refused{false};

// ntdll's calls, which every Windows has but no import library of the
// toolchains is sure to: looked up once.
using NtStatus = LONG;
constexpr NtStatus kStatusObjectNameCollision = static_cast<NtStatus>(0xC0000035);
constexpr ULONG kFileLinkInformation = 11;
struct IoStatusBlock {
  union {
    NtStatus status;
    void* pointer;
  };
  ULONG_PTR information;
};
using SetInformationFile = NtStatus(WINAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, ULONG);
using StatusToError = ULONG(WINAPI*)(NtStatus);

struct Ntdll {
  SetInformationFile set_information_file = nullptr;
  StatusToError status_to_error = nullptr;
};

const Ntdll& NtdllCalls() {
  static const Ntdll calls = [] {
    Ntdll found;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
      found.set_information_file = reinterpret_cast<SetInformationFile>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
      found.status_to_error = reinterpret_cast<StatusToError>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    }
    return found;
  }();
  return calls;
}

// The name the native calls take: the full path in the "\??\" form.
std::wstring NativeName(const std::string& path) {
  std::wstring full = WideFullPath(Widen(path));
  if (full.compare(0, 4, L"\\\\?\\") == 0) return L"\\??\\" + full.substr(4);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

bool MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

bool MeansNameTaken(DWORD error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

bool MeansNoHardLinks(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_INVALID_PARAMETER;
}

// Calls `attempt` until no other program's hold is in its way, for a while.
DWORD Waiting(const std::function<DWORD()>& attempt) {
  return static_cast<DWORD>(
      WaitOutHold([&] { return static_cast<int>(attempt()); }, IsMomentaryHold, SystemClock()));
}

// A request to give the open file the name `target`, replacing what has it
// or not: a FILE_RENAME_INFO, whose layout FILE_LINK_INFORMATION shares.
std::vector<char> NamingRequest(const std::wstring& target, bool replace) {
  size_t bytes = target.size() * sizeof(WCHAR);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
  auto* request = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  request->ReplaceIfExists = replace ? TRUE : FALSE;
  request->RootDirectory = nullptr;
  request->FileNameLength = static_cast<DWORD>(bytes);
  memcpy(request->FileName, target.data(), bytes);
  return buffer;
}

// A hard link named `target` to the open file. ERROR_ALREADY_EXISTS when the
// name is taken and not to be replaced; ERROR_NOT_SUPPORTED and the like
// where the file system has no hard links.
DWORD LinkByHandle(HANDLE file, const std::wstring& target, bool replace) {
  const Ntdll& nt = NtdllCalls();
  if (links_refused || nt.set_information_file == nullptr || nt.status_to_error == nullptr)
    return ERROR_NOT_SUPPORTED;
  std::vector<char> request = NamingRequest(target, replace);
  IoStatusBlock io = {};
  NtStatus status = nt.set_information_file(file, &io, request.data(),
                                            static_cast<ULONG>(request.size()), kFileLinkInformation);
  if (status == kStatusObjectNameCollision) return ERROR_ALREADY_EXISTS;
  return status >= 0 ? 0 : nt.status_to_error(status);
}

// The file itself takes the name `target`, by a rename through the handle;
// unmarked for deletion while it has the name.
DWORD RenameByHandle(HANDLE file, const std::wstring& target, bool replace) {
  if (!MarkForDeletion(file, false)) return GetLastError();
  std::vector<char> request = NamingRequest(target, replace);
  if (SetFileInformationByHandle(file, FileRenameInfo, request.data(),
                                 static_cast<DWORD>(request.size())))
    return 0;
  DWORD error = GetLastError();
  MarkForDeletion(file, true);
  return error;
}

// Copies all of `from` into `to`; EWriteError when that fails.
void CopyContent(const File& from, const File& to) {
  std::vector<char> buffer(1 << 20);
  for (uint64_t at = 0;;) {
    size_t got = from.ReadAtMost(at, buffer.data(), buffer.size());
    if (got == 0) break;
    to.WriteAt(at, buffer.data(), got);
    at += got;
  }
}

// Creates `name` where nothing has it, held with no sharing and to be
// deleted when closed: from its creation on where `for_good` (a mark no call
// takes back), else by a mark that can be taken back, set a moment later.
// The file, or one not open with the error in `error`.
File CreateTemporary(const std::string& name, bool for_good, DWORD* error) {
  std::wstring wide = WidePath(name);
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD deleted = for_good ? FILE_FLAG_DELETE_ON_CLOSE : 0;
  *error = Waiting([&] {
    handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL | deleted, nullptr);
    return handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  });
  if (*error != 0) return File();
  if (!for_good && !MarkForDeletion(handle, true)) {
    *error = GetLastError();
    CloseHandle(handle);
    DeleteFileW(wide.c_str());
    return File();
  }
  return File(AsNativeFile(handle), name, 0, false);
}

// The bytes of `temporary` copied to a second temporary file beside `path`,
// which then takes the name by a rename, replacing what has it or not.
// ERROR_FILE_EXISTS and the like when the name is taken and kept;
// EWriteError when the copy fails.
DWORD CopyToName(const File& temporary, const std::string& path, const std::string& prefix,
                 bool replace) {
  std::string directory = path.substr(0, DirectoryPartLength(path));
  DWORD error = 0;
  File copy;
  do {
    copy = CreateTemporary(TemporaryNameIn(directory, prefix), false, &error);
  } while (!copy.IsOpen() && MeansNameTaken(error));
  if (!copy.IsOpen()) return error;
  CopyContent(temporary, copy);
  std::wstring target = NativeName(path);
  return Waiting([&] { return RenameByHandle(AsHandle(copy.native()), target, replace); });
}

// Gives `file`, which takes its name `way`, the name `path`, replacing what
// has it or not: 0, or the system's error code.
DWORD GiveName(const File& file, int way, const std::string& path, const std::string& prefix,
               bool replace) {
  HANDLE handle = AsHandle(file.native());
  std::wstring target = NativeName(path);
  if (way == kByRename) return Waiting([&] { return RenameByHandle(handle, target, replace); });
  DWORD error = Waiting([&] { return LinkByHandle(handle, target, replace); });
  if (!MeansNoHardLinks(error)) return error;
  no_hard_links = true;
  return CopyToName(file, path, prefix, replace);
}

}  // namespace

// The way of a file system without hard links, for tests.
void UseTemporaryNamesForNewFiles(bool always) {
  links_refused = always;
  no_hard_links = false;
}

NewFile::NewFile(const std::string& path, const std::string& temporary_prefix)
    : path_(path), temporary_prefix_(temporary_prefix) {
  std::string directory = path.substr(0, DirectoryPartLength(path));
  // Deleted on close from the start where a link will name it; a mark that
  // can be taken back where the file takes the name itself.
  way_ = no_hard_links ? kByRename : kByLink;
  for (;;) {
    temporary_ = TemporaryNameIn(directory, temporary_prefix);
    DWORD error = 0;
    file_ = CreateTemporary(temporary_, way_ == kByLink, &error);
    if (file_.IsOpen()) return;
    if (!MeansNameTaken(error)) {
      temporary_.clear();
      RaiseFileError(ErrorKind::EFCreateError, path, static_cast<int>(error));
    }
  }
}

NewFile::~NewFile() { Discard(); }

void NewFile::Discard() {
  // Closing deletes the temporary name: it is marked from its creation on.
  file_.Close();
  temporary_.clear();
}

void NewFile::Write(const void* data, size_t count) {
  file_.WriteAt(written_, data, count);
  written_ += count;
}

bool NewFile::Commit() {
  DWORD error = GiveName(file_, way_, path_, temporary_prefix_, false);
  // Closing now deletes the temporary name, or nothing where the file took
  // the name itself. The data is written once the name is there: a close
  // that fails loses nothing of it.
  Discard();
  if (MeansNameTaken(error)) return false;
  if (error != 0) RaiseFileError(ErrorKind::EFCreateError, path_, static_cast<int>(error));
  return true;
}

void NewFile::CommitReplacing() {
  DWORD error = GiveName(file_, way_, path_, temporary_prefix_, true);
  Discard();
  if (error != 0) RaiseFileError(ErrorKind::EFCreateError, path_, static_cast<int>(error));
}
