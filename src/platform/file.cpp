/*
 * File owns a native handle together with the path it was opened by, its size at open and whether
 * it is held. It closes that handle when destroyed, and a move hands the handle over, leaving the
 * source closed. Open and OpenIfFile both go through NativeOpen; only kRead opens are marked held.
 * ReadAtMost's loop of positional reads underlies ReadAt, PeekFile and ReadSmallFile.
 */
#include "platform/file.h"

#include <utility>

#include "platform/failure.h"
#include "platform/file_native.h"

File::File(NativeFile native, std::string path, uint64_t size, bool held)
    : native_(native), path_(std::move(path)), size_(size), held_(held) {}

File::~File() { Close(); }

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The handle already owned is closed first, or it would leak when overwritten.
    Close();
    native_ = std::exchange(other.native_, kNoFile);
    path_ = std::move(other.path_);
    size_ = other.size_;
    held_ = other.held_;
  }
  return *this;
}

void File::Close() {
  if (native_ == kNoFile) return;
  NativeClose(native_, !held_);
  native_ = kNoFile;
}

// Afterwards Close and the destructor do nothing, so the caller owns the handle.
NativeFile File::Release() { return std::exchange(native_, kNoFile); }

File File::Open(const std::string& path, FileMode mode) {
  NativeFile native = kNoFile;
  uint64_t size = 0;
  int error = NativeOpen(path, mode, &native, &size);
  if (error != 0) RaiseFileError(ErrorKind::EFOpenError, path, error);
  return File(native, path, size, mode == FileMode::kRead);
}

File File::OpenIfFile(const std::string& path, FileMode mode) {
  NativeFile native = kNoFile;
  uint64_t size = 0;
  int error = NativeOpen(path, mode, &native, &size);
  if (error == 0) return File(native, path, size, mode == FileMode::kRead);
  // An error that does not tell (no right to search a directory on the way,
  // say) is decided by the existence test, as if it had come first.
  if (NativeErrorMeansNoFile(error) || !FileExists(path)) return File();
  RaiseFileError(ErrorKind::EFOpenError, path, error);
}

size_t File::ReadAtMost(uint64_t offset, void* data, size_t count) const {
  char* out = static_cast<char*>(data);
  size_t done = 0;
  while (done < count) {
    int64_t got = NativeReadAt(native_, out + done, count - done, offset + done);
    // End of file or a read error both stop here; the short count is the only sign. Example: a
    // 10-byte file, offset 4, count 10 returns 6.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void File::ReadAt(uint64_t offset, void* data, size_t count) const {
  if (ReadAtMost(offset, data, count) != count) RaiseShortRead(path_);
}

bool PeekFile(const std::string& path, void* data, size_t count, uint64_t* size) {
  NativeFile native = kNoFile;
  if (NativeOpen(path, FileMode::kReadShared, &native, size) != 0) return false;
  // Opened shared, so not held; the handle closes when `file` goes.
  File file(native, path, *size, false);
  return file.ReadAtMost(0, data, count) == count;
}

SmallFile ReadSmallFile(const std::string& path, char* room, size_t room_size, size_t* size) {
  File file = File::OpenIfFile(path, FileMode::kReadShared);
  if (!file.IsOpen()) return SmallFile::kNone;
  // A 5000-byte file with room_size 4096 returns kTooLarge before any read.
  if (file.Size() > room_size) return SmallFile::kTooLarge;
  *size = static_cast<size_t>(file.Size());
  // One that shrank meanwhile is no whole file.
  return file.ReadAtMost(0, room, *size) == *size ? SmallFile::kWhole : SmallFile::kTooLarge;
}
