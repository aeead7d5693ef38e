#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#if FSDPACK_HAVE_FSTATFS
#include <sys/vfs.h>
#endif

#include <algorithm>

#include "platform/failure.h"
#include "platform/file.h"
#include "platform/file_native.h"
#include "platform/held_files.h"
#include "platform/interrupted_posix.h"
#include "platform/long_path_posix.h"
#include "platform/paths.h"

namespace {

int CloseWithError(int fd, int error) {
  close(fd);
  return error;
}

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.known = S_ISREG(info.st_mode);
  identity.volume = static_cast<uint64_t>(info.st_dev);
  identity.index = static_cast<uint64_t>(info.st_ino);
  return identity;
}

int StatAt(const std::string& path, struct stat* info, int flags) {
  return AtAnyLength(path, [&](int directory, const char* name) {
    return fstatat(directory, name, info, flags);
  });
}

bool MayHaveOtherNames(int fd, const std::string& path) {
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_nlink != 1) return true;
  // The path resolved with its links followed differs from the path folded
  // lexically exactly when a link lies on the way. A path the system cannot
  // resolve in one piece counts as passing through one.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return true;
  bool through_link = FullPath(path) != resolved;
  free(resolved);
  return through_link;
}

#if FSDPACK_HAVE_PREADV || FSDPACK_HAVE_PWRITEV
// After a scattered read or a gathered write that moved `moved` bytes: past
// the vectors moved whole, into the one moved in part.
void SkipMoved(size_t moved, struct iovec** next, size_t* count) {
  while (*count > 0 && moved >= (*next)->iov_len) {
    moved -= (*next)->iov_len;
    ++*next;
    --*count;
  }
  if (*count > 0) {
    (*next)->iov_base = static_cast<char*>((*next)->iov_base) + moved;
    (*next)->iov_len -= moved;
  }
}
#endif

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info;
  return StatAt(path, &info, 0) == 0 && !S_ISDIR(info.st_mode);
}

bool NameExists(const std::string& path) {
  struct stat info;
  return StatAt(path, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat info;
  return StatAt(path, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

FileIdentity IdentityOfName(const std::string& path) {
  struct stat info;
  return StatAt(path, &info, 0) == 0 ? IdentityOf(info) : FileIdentity();
}

int64_t SizeOfFile(const std::string& path) {
  struct stat info;
  if (StatAt(path, &info, 0) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

NameFacts FactsOfName(const std::string& path) {
  NameFacts facts;
  int fd = AtAnyLength(path, [&](int directory, const char* name) {
    return openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd < 0) return facts;
  struct stat info;
  if (fstat(fd, &info) == 0) {
    facts.identity = IdentityOf(info);
    facts.size = static_cast<uint64_t>(info.st_size);
    facts.may_have_other_names = MayHaveOtherNames(fd, path);
  }
  close(fd);
  return facts;
}

int ReplaceableError(const std::string& path) {
  struct stat info;
  if (StatAt(path, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode)) return 0;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  // As opening a FIFO, socket or device fails.
  if (!S_ISREG(info.st_mode)) return ENXIO;
  if (AtAnyLength(path, [&](int directory, const char* name) {
        return faccessat(directory, name, W_OK, AT_EACCESS);
      }) != 0)
    return errno;
  // Another run writing it holds its lock, as it holds the archive's.
  int fd = AtAnyLength(path, [&](int directory, const char* name) {
    return openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd < 0) return 0;
  int error = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? EWOULDBLOCK : 0;
  close(fd);
  return error;
}

int CreatableError(const std::string& path) {
  std::string directory = path.substr(0, path.rfind('/') + 1) + ".";
  struct stat info;
  if (StatAt(directory, &info, 0) != 0) return errno;
  if (AtAnyLength(directory, [&](int at, const char* name) {
        return faccessat(at, name, W_OK | X_OK, AT_EACCESS);
      }) != 0)
    return errno;
  return 0;
}

int HeldFileError() { return EWOULDBLOCK; }

int BusyFileError() { return EBUSY; }

int NativeOpen(const std::string& path, FileMode mode, NativeFile* file, uint64_t* size) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
  // below with everything else that is no regular file.
  int fd = AtAnyLength(path, [&](int directory, const char* name) {
    return openat(directory, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  });
  if (fd < 0) return errno;
  struct stat info;
  if (fstat(fd, &info) != 0) return CloseWithError(fd, errno);
  if (S_ISDIR(info.st_mode)) return CloseWithError(fd, EISDIR);
  // A FIFO, socket or device reads as empty or endless: it is no archive and
  // no replacement file. ENXIO is also what opening a socket fails with.
  if (!S_ISREG(info.st_mode)) return CloseWithError(fd, ENXIO);
  // A shared read takes a shared lock, and only the other holds are listed.
  bool shared = mode == FileMode::kReadShared;
  if (shared ? HeldByThisProcess(IdentityOf(info)) : !NoteHeld(fd, IdentityOf(info)))
    return CloseWithError(fd, EWOULDBLOCK);
  // Where the file system has no locks, go on without one.
  if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    NativeClose(fd, shared);
    return EWOULDBLOCK;
  }
  *file = fd;
  *size = static_cast<uint64_t>(info.st_size);
  return 0;
}

void NativeClose(NativeFile file, bool shared) {
  if (!shared) NoteClosing(file);
  close(static_cast<int>(file));
  if (!shared) NoteClosed(file);
}

bool NativeErrorMeansNoFile(int error) {
  return error == ENOENT || error == ENOTDIR || error == EISDIR;
}

int64_t NativeReadAt(NativeFile file, void* data, size_t count, uint64_t offset) {
  return RetryInterrupted(
      [&] { return pread(static_cast<int>(file), data, count, static_cast<off_t>(offset)); });
}

int64_t NativeWriteSome(NativeFile file, const char* data, size_t count) {
  return RetryInterrupted([&] { return write(static_cast<int>(file), data, count); });
}

FileIdentity NativeIdentity(NativeFile file) {
  struct stat info;
  return fstat(static_cast<int>(file), &info) == 0 ? IdentityOf(info) : FileIdentity();
}

FileIdentity File::Identity() const { return NativeIdentity(native_); }

bool File::MayHaveOtherNames() const { return ::MayHaveOtherNames(static_cast<int>(native_), path_); }

uint64_t File::ReadScattered(uint64_t offset, const FileSlice* slices, size_t count) const {
  uint64_t total = 0;
#if FSDPACK_HAVE_PREADV
  struct iovec vectors[kMaxSlices];
  for (size_t i = 0; i < count; ++i) vectors[i] = {slices[i].data, slices[i].size};
  struct iovec* next = vectors;
  while (count > 0) {
    ssize_t got = RetryInterrupted([&] {
      return preadv(static_cast<int>(native_), next, static_cast<int>(count),
                    static_cast<off_t>(offset + total));
    });
    if (got <= 0) break;
    total += static_cast<uint64_t>(got);
    SkipMoved(static_cast<size_t>(got), &next, &count);
  }
#else
  // One read per slice, each as far as the file goes.
  for (size_t i = 0; i < count; ++i) {
    size_t got = ReadAtMost(offset + total, slices[i].data, slices[i].size);
    total += got;
    if (got < slices[i].size) break;
  }
#endif
  return total;
}

void File::WriteAt(uint64_t offset, const void* data, size_t count) const {
  int error = 0;
  bool written = WriteAll(static_cast<const char*>(data), count, [&](const char* some, size_t size) {
    ssize_t put = RetryInterrupted([&] {
      return pwrite(static_cast<int>(native_), some, size, static_cast<off_t>(offset));
    });
    if (put > 0) offset += static_cast<uint64_t>(put);
    // A write that puts nothing, without an error, has met a full disk.
    error = put < 0 ? errno : ENOSPC;
    return put;
  });
  if (!written) RaiseWriteError(path_, error);
}

int File::WriteGathered(uint64_t offset, const FilePiece* pieces, size_t count) const {
#if FSDPACK_HAVE_PWRITEV
  struct iovec vectors[kMaxSlices];
  for (size_t i = 0; i < count; ++i)
    vectors[i] = {const_cast<char*>(pieces[i].data), pieces[i].size};
  struct iovec* next = vectors;
  while (count > 0) {
    int batch = static_cast<int>(std::min<size_t>(count, IOV_MAX));
    ssize_t put = RetryInterrupted([&] {
      return pwritev(static_cast<int>(native_), next, batch, static_cast<off_t>(offset));
    });
    if (put <= 0) return put < 0 ? errno : ENOSPC;
    offset += static_cast<uint64_t>(put);
    SkipMoved(static_cast<size_t>(put), &next, &count);
  }
  return 0;
#else
  (void)offset, (void)pieces, (void)count;
  return ENOSYS;
#endif
}

int64_t File::CopyTo(uint64_t offset, const File& target, uint64_t target_offset,
                     uint64_t count) const {
#if FSDPACK_HAVE_COPY_FILE_RANGE
  off_t in = static_cast<off_t>(offset);
  off_t out = static_cast<off_t>(target_offset);
  // One call moves at most about 2 GiB.
  size_t length = static_cast<size_t>(std::min<uint64_t>(count, 1u << 30));
  ssize_t copied = RetryInterrupted([&] {
    return copy_file_range(static_cast<int>(native_), &in, static_cast<int>(target.native_),
                           &out, length, 0);
  });
  return copied < 0 ? -1 : copied;
#else
  (void)offset, (void)target, (void)target_offset, (void)count;
  return -1;
#endif
}

bool File::Reserve(uint64_t size) const {
#if FSDPACK_HAVE_FALLOCATE
  int fd = static_cast<int>(native_);
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
  // A reservation cut short by a full disk would take room from the writes
  // that follow: what was set aside goes back.
  struct stat info;
  if (fstat(fd, &info) == 0) RetryInterrupted([&] { return ftruncate(fd, info.st_size); });
#else
  (void)size;
#endif
  return false;
}

FileSystemKind FileSystemOf(const File& file) {
#if FSDPACK_HAVE_FSTATFS
  struct statfs info;
  if (fstatfs(static_cast<int>(file.native()), &info) != 0) return FileSystemKind::kOther;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994:  // TMPFS_MAGIC
    case 0x858458f6:  // RAMFS_MAGIC
      return FileSystemKind::kMemory;
    case 0xEF53:  // EXT4_SUPER_MAGIC, also ext2's and ext3's
      return FileSystemKind::kExt4;
  }
#else
  (void)file;
#endif
  return FileSystemKind::kOther;
}

void File::Truncate(uint64_t size) const {
  if (ftruncate(static_cast<int>(native_), static_cast<off_t>(size)) != 0)
    RaiseWriteError(path_, errno);
}
