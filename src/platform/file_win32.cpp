#include <windows.h>

#include <string.h>

#include <algorithm>
#include <string>

#include "platform/failure.h"
#include "platform/file.h"
#include "platform/file_native.h"
#include "platform/held_files.h"
#include "platform/handle_win32.h"
#include "platform/held_wait.h"
#include "platform/paths.h"
#include "platform/wide_win32.h"

namespace {

// ReadFile and WriteFile take 32-bit counts.
DWORD ClampCount(size_t count) { return static_cast<DWORD>(std::min<size_t>(count, 1u << 30)); }

// "\\?\C:\..." and "\\?\UNC\server\..." as the plain full path they stand for.
std::wstring WithoutLongPrefix(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

// An open of `path` for nothing but its identity: that open succeeds even
// on a file held without sharing.
HANDLE OpenForIdentity(const std::string& path) {
  return CreateFileW(WidePath(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool MayHaveOtherNames(HANDLE file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks != 1) return true;
  // The name the system resolved the handle to, links and junctions
  // followed, differs from the full path exactly when one lay on the way.
  std::wstring resolved(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(file, &resolved[0],
                                             static_cast<DWORD>(resolved.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return true;
    if (length < resolved.size()) {
      resolved.resize(length);
      break;
    }
    resolved.resize(length + 1);
  }
  std::wstring final_path = WithoutLongPrefix(resolved);
  std::wstring full = WithoutLongPrefix(WideFullPath(Widen(path)));
  // File names compare without case on Windows.
  return CompareStringOrdinal(final_path.data(), static_cast<int>(final_path.size()),
                              full.data(), static_cast<int>(full.size()), TRUE) != CSTR_EQUAL;
}

}  // namespace

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool NameExists(const std::string& path) {
  // A link is asked about itself, not what it leads to.
  return !path.empty() && GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const std::string& path) {
  // Opened, so that a link counts by what it leads to.
  if (path.empty()) return false;
  HANDLE handle = CreateFileW(WidePath(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool directory = GetFileInformationByHandle(handle, &info) &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(handle);
  return directory;
}

FileIdentity IdentityOfName(const std::string& path) {
  HANDLE other = OpenForIdentity(path);
  if (other == INVALID_HANDLE_VALUE) return FileIdentity();
  FileIdentity identity = NativeIdentity(AsNativeFile(other));
  CloseHandle(other);
  return identity;
}

int64_t SizeOfFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() ||
      !GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

NameFacts FactsOfName(const std::string& path) {
  NameFacts facts;
  HANDLE other = OpenForIdentity(path);
  if (other == INVALID_HANDLE_VALUE) return facts;
  facts.identity = NativeIdentity(AsNativeFile(other));
  LARGE_INTEGER length = {};
  if (GetFileSizeEx(other, &length)) facts.size = static_cast<uint64_t>(length.QuadPart);
  facts.may_have_other_names = MayHaveOtherNames(other, path);
  CloseHandle(other);
  return facts;
}

int ReplaceableError(const std::string& path) {
  std::wstring name = WidePath(path);
  DWORD attributes = GetFileAttributesW(name.c_str());
  // Nothing there, or a link (a symbolic link, a junction): replaced itself.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return 0;
  // Opened for writing, as the new archive once was, and closed again: a
  // directory, a read-only file and a file another program holds fail as
  // they did, a moment's hold waited out.
  FileIdentity identity = IdentityOfName(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  int error = WaitOutHold(
      [&] {
        handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        return handle == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0;
      },
      [&](int error) { return IsMomentaryHold(error) && !HeldByThisProcess(identity); },
      SystemClock());
  if (error != 0) return error;
  if (GetFileType(handle) != FILE_TYPE_DISK) error = ERROR_OPEN_FAILED;
  CloseHandle(handle);
  return error;
}

int CreatableError(const std::string& path) {
  // The separators are ASCII, which no byte of a longer UTF-8 sequence is.
  size_t separator = path.find_last_of("\\/:");
  std::string directory = separator == std::string::npos ? "." : path.substr(0, separator + 1);
  DWORD attributes = GetFileAttributesW(WidePath(directory).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ERROR_PATH_NOT_FOUND;
  // Whether the folder may be written in only an attempt tells here.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
}

int HeldFileError() { return ERROR_SHARING_VIOLATION; }

int BusyFileError() { return ERROR_SHARING_VIOLATION; }

int NativeOpen(const std::string& path, FileMode mode, NativeFile* file, uint64_t* size) {
  // A pattern that matched no file when the command line was read names
  // none: it fails as a missing file, not as a name the system refuses.
  std::string last = path.substr(path.find_last_of("\\/:") + 1);
  if (last.find_first_of("*?") != std::string::npos) return ERROR_FILE_NOT_FOUND;
  // Share mode 0: while held, every other open of the file fails with a
  // sharing violation, whatever name or link reaches it. Another program's
  // hold of a moment is waited out; one that lasts fails as it always did.
  // So is a hold of another thread's shared read, which is a moment's too
  // and not listed; a hold of this run's own is no moment.
  std::wstring name = WidePath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  int error = WaitOutHold(
      [&] {
        handle = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0;
      },
      [&](int error) { return IsMomentaryHold(error) && !HeldByThisProcess(IdentityOfName(path)); },
      SystemClock());
  if (error != 0) return error;
  // A device or pipe ("NUL", "CON", "\\.\pipe\...") reads as empty or
  // endless: it is no archive and no replacement file.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return ERROR_OPEN_FAILED;
  }
  LARGE_INTEGER length = {};
  if (!GetFileSizeEx(handle, &length)) length.QuadPart = 0;
  *file = AsNativeFile(handle);
  *size = static_cast<uint64_t>(length.QuadPart);
  if (mode != FileMode::kReadShared) NoteHeld(*file, NativeIdentity(*file));
  return 0;
}

void NativeClose(NativeFile file, bool shared) {
  if (!shared) NoteClosing(file);
  CloseHandle(AsHandle(file));
  if (!shared) NoteClosed(file);
}

bool NativeErrorMeansNoFile(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

int64_t NativeReadAt(NativeFile file, void* data, size_t count, uint64_t offset) {
  OVERLAPPED overlapped = OverlappedAt(offset);
  DWORD got = 0;
  if (!ReadFile(AsHandle(file), data, ClampCount(count), &got, &overlapped))
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return got;
}

int64_t NativeWriteSome(NativeFile file, const char* data, size_t count) {
  DWORD put = 0;
  if (!WriteFile(AsHandle(file), data, ClampCount(count), &put, nullptr)) return -1;
  return put;
}

FileIdentity NativeIdentity(NativeFile file) {
  FileIdentity identity;
  HANDLE handle = AsHandle(file);
  FILE_STANDARD_INFO standard;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
      standard.Directory)
    return identity;
  // The file id first, for every handle alike: Wine answers it even for
  // the standard handles a Unix shell opened, where it cannot tell their
  // volume (serial 0) nor answer GetFileInformationByHandle.
  FILE_ID_INFO id;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    memcpy(&identity.index, id.FileId.Identifier, sizeof identity.index);
    identity.volume = id.VolumeSerialNumber & 0xFFFFFFFFu;
    identity.volume_known = id.VolumeSerialNumber != 0 || GetFileInformationByHandle(handle, &info);
  } else if (GetFileInformationByHandle(handle, &info)) {
    identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.volume = info.dwVolumeSerialNumber;
  } else {
    return identity;
  }
  identity.known = true;
  return identity;
}

FileIdentity File::Identity() const { return NativeIdentity(native_); }

bool File::MayHaveOtherNames() const { return ::MayHaveOtherNames(AsHandle(native_), path_); }

uint64_t File::ReadScattered(uint64_t offset, const FileSlice* slices, size_t count) const {
  // No positional scattered read on Windows: the consecutive bytes are read
  // in one piece where the first slice starts, then moved out to their
  // slices from the last one back, each to the right of where it landed.
  uint64_t total = 0;
  for (size_t i = 0; i < count; ++i) total += slices[i].size;
  uint64_t got = ReadAtMost(offset, slices[0].data, static_cast<size_t>(total));
  uint64_t landed = total;
  for (size_t i = count; i-- > 0;) {
    landed -= slices[i].size;
    if (landed < got)
      memmove(slices[i].data, slices[0].data + landed,
              static_cast<size_t>(std::min<uint64_t>(slices[i].size, got - landed)));
  }
  // The gaps between the slices held data on its way: zeros again.
  for (size_t i = 0; i + 1 < count; ++i) {
    char* gap = slices[i].data + slices[i].size;
    memset(gap, 0, static_cast<size_t>(slices[i + 1].data - gap));
  }
  return got;
}

void File::WriteAt(uint64_t offset, const void* data, size_t count) const {
  int error = 0;
  bool written = WriteAll(static_cast<const char*>(data), count, [&](const char* some, size_t size) {
    OVERLAPPED overlapped = OverlappedAt(offset);
    DWORD put = 0;
    if (!WriteFile(AsHandle(native_), some, ClampCount(size), &put, &overlapped)) {
      error = static_cast<int>(GetLastError());
      return int64_t{-1};
    }
    // A write that puts nothing, without an error, has met a full disk.
    error = ERROR_DISK_FULL;
    offset += put;
    return int64_t{put};
  });
  if (!written) RaiseWriteError(path_, error);
}

// No gathering write here, and no kernel copy between open handles: reads
// and writes do the work.
int File::WriteGathered(uint64_t, const FilePiece*, size_t) const { return ERROR_NOT_SUPPORTED; }

int64_t File::CopyTo(uint64_t, const File&, uint64_t, uint64_t) const { return -1; }

bool File::Reserve(uint64_t) const { return false; }

FileSystemKind FileSystemOf(const File&) { return FileSystemKind::kOther; }

void File::Truncate(uint64_t size) const {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(AsHandle(native_), position, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(AsHandle(native_)))
    RaiseWriteError(path_, static_cast<int>(GetLastError()));
}
