#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/file_native.h"
#include "platform/interrupted_posix.h"
#include "platform/long_path_posix.h"
#include "platform/paths.h"

namespace {

// Process-wide: the files this process holds other than shared (the
// archives). flock keeps other processes out, but whether two
// descriptors of one process exclude each other depends on the file system,
// so the same file is refused here first. Streams may be opened and closed
// on several threads.
struct HeldFile {
  int fd;
  dev_t device;
  ino_t inode;
  bool closing;
};
std::mutex held_mutex;
std::vector<HeldFile> held_files;
std::atomic<uint64_t> held_version{0};  // counts the changes of held_files

bool IsAmong(const std::vector<HeldFile>& files, const struct stat& info) {
  for (const HeldFile& held : files)
    if (held.device == info.st_dev && held.inode == info.st_ino) return true;
  return false;
}

// Whether the file is held by this process. Asked by every shared read on
// every reader thread, so each thread asks its own copy of held_files, taken
// again only once held_files has changed: the threads would otherwise meet
// at one lock for each file they read.
bool HeldByThisProcess(const struct stat& info) {
  thread_local std::vector<HeldFile> copy;
  thread_local uint64_t copied_version = UINT64_MAX;
  if (held_version.load(std::memory_order_acquire) != copied_version) {
    std::lock_guard<std::mutex> lock(held_mutex);
    copy = held_files;
    copied_version = held_version.load(std::memory_order_relaxed);
  }
  return IsAmong(copy, info);
}

int CloseWithError(int fd, int error) {
  close(fd);
  return error;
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

bool NativeIsFile(const std::string& path) {
  struct stat info;
  return AtAnyLength(path, [&](int directory, const char* name) {
           return fstatat(directory, name, &info, 0);
         }) == 0 &&
         !S_ISDIR(info.st_mode);
}

bool NativeNameExists(const std::string& path) {
  struct stat info;
  return AtAnyLength(path, [&](int directory, const char* name) {
           return fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW);
         }) == 0;
}

int HeldFileError() { return EWOULDBLOCK; }

int BusyFileError() { return EBUSY; }

int NativeOpen(const std::string& path, FileMode mode, intptr_t* file, uint64_t* size) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
  // below with everything else that is no regular file. No O_TRUNC: the
  // caller empties a created file once it knows what that destroys.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= mode == FileMode::kOpenOrCreate ? O_RDWR | O_CREAT : O_RDONLY;
  int fd = AtAnyLength(path, [&](int directory, const char* name) {
    return openat(directory, name, flags, 0666);
  });
  if (fd < 0) return errno;
  struct stat info;
  if (fstat(fd, &info) != 0) return CloseWithError(fd, errno);
  if (S_ISDIR(info.st_mode)) return CloseWithError(fd, EISDIR);
  // A FIFO, socket or device reads as empty or endless and keeps nothing
  // written to it: it is no archive and no replacement file. ENXIO is also
  // what opening a socket fails with.
  if (!S_ISREG(info.st_mode)) return CloseWithError(fd, ENXIO);
  // A shared read takes a shared lock, and only the other holds are listed.
  bool shared = mode == FileMode::kOpenReadShared;
  if (shared) {
    if (HeldByThisProcess(info)) return CloseWithError(fd, EWOULDBLOCK);
  } else {
    std::lock_guard<std::mutex> lock(held_mutex);
    if (IsAmong(held_files, info)) return CloseWithError(fd, EWOULDBLOCK);
    held_files.push_back({fd, info.st_dev, info.st_ino, false});
    held_version.fetch_add(1, std::memory_order_release);
  }
  // Where the file system has no locks, go on without one.
  if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    NativeClose(fd, shared);
    return EWOULDBLOCK;
  }
  *file = fd;
  *size = static_cast<uint64_t>(info.st_size);
  return 0;
}

void NativeClose(intptr_t file, bool shared) {
  if (shared) {
    close(static_cast<int>(file));
    return;
  }
  // Struck off only once closed, so that its lock is gone by the time the
  // file may be opened again; marked first, as the descriptor's number may
  // be another file's by the time it is struck off.
  auto closing = [&](const HeldFile& held) { return held.fd == file && held.closing; };
  {
    std::lock_guard<std::mutex> lock(held_mutex);
    for (HeldFile& held : held_files)
      if (held.fd == file) held.closing = true;
  }
  close(static_cast<int>(file));
  std::lock_guard<std::mutex> lock(held_mutex);
  held_files.erase(std::remove_if(held_files.begin(), held_files.end(), closing),
                   held_files.end());
  held_version.fetch_add(1, std::memory_order_release);
}

bool NativeErrorMeansNoFile(int error) {
  return error == ENOENT || error == ENOTDIR || error == EISDIR;
}

uint64_t NativeReadScattered(intptr_t file, const NativeSlice* slices, size_t count,
                             uint64_t offset) {
  uint64_t total = 0;
#if FSDPACK_HAVE_PREADV
  struct iovec vectors[kMaxSlices];
  for (size_t i = 0; i < count; ++i) vectors[i] = {slices[i].data, slices[i].size};
  struct iovec* next = vectors;
  while (count > 0) {
    ssize_t got = RetryInterrupted([&] {
      return preadv(static_cast<int>(file), next, static_cast<int>(count),
                    static_cast<off_t>(offset + total));
    });
    if (got <= 0) break;
    total += static_cast<uint64_t>(got);
    SkipMoved(static_cast<size_t>(got), &next, &count);
  }
#else
  // One read per slice, each as far as the file goes.
  for (size_t i = 0; i < count; ++i) {
    size_t done = 0;
    while (done < slices[i].size) {
      int64_t got = NativeReadAt(file, slices[i].data + done, slices[i].size - done,
                                 offset + total + done);
      if (got <= 0) return total + done;
      done += static_cast<size_t>(got);
    }
    total += done;
  }
#endif
  return total;
}

int64_t NativeReadAt(intptr_t file, void* data, size_t count, uint64_t offset) {
  return RetryInterrupted(
      [&] { return pread(static_cast<int>(file), data, count, static_cast<off_t>(offset)); });
}

int64_t NativeWriteAt(intptr_t file, const void* data, size_t count,
                      uint64_t offset) {
  return RetryInterrupted(
      [&] { return pwrite(static_cast<int>(file), data, count, static_cast<off_t>(offset)); });
}

int64_t NativeWriteSome(NativeFile file, const char* data, size_t count) {
  return RetryInterrupted([&] { return write(static_cast<int>(file), data, count); });
}

int NativeTruncate(intptr_t file, uint64_t size) {
  return ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

namespace {

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.known = S_ISREG(info.st_mode);
  identity.volume = static_cast<uint64_t>(info.st_dev);
  identity.index = static_cast<uint64_t>(info.st_ino);
  return identity;
}

}  // namespace

FileIdentity NativeIdentity(intptr_t file) {
  struct stat info;
  return fstat(static_cast<int>(file), &info) == 0 ? IdentityOf(info) : FileIdentity();
}

FileIdentity NativeIdentityOfName(const std::string& path) {
  struct stat info;
  return AtAnyLength(path, [&](int directory, const char* name) {
           return fstatat(directory, name, &info, 0);
         }) == 0
             ? IdentityOf(info)
             : FileIdentity();
}

NameFacts NativeFactsOfName(const std::string& path) {
  NameFacts facts;
  int fd = AtAnyLength(path, [&](int directory, const char* name) {
    return openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd < 0) return facts;
  struct stat info;
  if (fstat(fd, &info) == 0) {
    facts.identity = IdentityOf(info);
    facts.size = static_cast<uint64_t>(info.st_size);
    facts.may_have_other_names = NativeMayHaveOtherNames(fd, path);
  }
  close(fd);
  return facts;
}

int NativeReplaceableError(const std::string& path) {
  struct stat info;
  if (AtAnyLength(path, [&](int directory, const char* name) {
        return fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW);
      }) != 0 ||
      S_ISLNK(info.st_mode))
    return 0;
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

bool NativeMayHaveOtherNames(intptr_t file, const std::string& path) {
  struct stat info;
  if (fstat(static_cast<int>(file), &info) != 0 || info.st_nlink != 1) return true;
  // The path resolved with its links followed differs from the path folded
  // lexically exactly when a link lies on the way. A path the system cannot
  // resolve in one piece counts as passing through one.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return true;
  bool through_link = FullPath(path) != resolved;
  free(resolved);
  return through_link;
}

int64_t NativeCopy(intptr_t from, uint64_t from_offset, intptr_t to,
                   uint64_t to_offset, uint64_t count) {
#if FSDPACK_HAVE_COPY_FILE_RANGE
  off_t in = static_cast<off_t>(from_offset);
  off_t out = static_cast<off_t>(to_offset);
  // One call moves at most about 2 GiB.
  size_t length = static_cast<size_t>(std::min<uint64_t>(count, 1u << 30));
  ssize_t copied = RetryInterrupted([&] {
    return copy_file_range(static_cast<int>(from), &in, static_cast<int>(to), &out, length, 0);
  });
  return copied < 0 ? -1 : copied;
#else
  (void)from, (void)from_offset, (void)to, (void)to_offset, (void)count;
  return -1;
#endif
}

const char* NativeMapView(intptr_t file, uint64_t offset, size_t length) {
#if FSDPACK_HAVE_PWRITEV
  // Populated in one go: every page of it is written, and that is cheaper
  // than a fault per page inside the writes.
  int flags = MAP_SHARED;
#ifdef MAP_POPULATE
  flags |= MAP_POPULATE;
#endif
  void* view = mmap(nullptr, length, PROT_READ, flags, static_cast<int>(file),
                    static_cast<off_t>(offset));
  return view == MAP_FAILED ? nullptr : static_cast<const char*>(view);
#else
  (void)file, (void)offset, (void)length;
  return nullptr;
#endif
}

void NativeUnmapView(const char* view, size_t length) {
  munmap(const_cast<char*>(view), length);
}

bool NativeWriteGathered(intptr_t file, uint64_t offset, const NativePiece* pieces,
                         size_t count) {
#if FSDPACK_HAVE_PWRITEV
  struct iovec vectors[kMaxPieces];
  for (size_t i = 0; i < count; ++i)
    vectors[i] = {const_cast<char*>(pieces[i].data), pieces[i].size};
  struct iovec* next = vectors;
  while (count > 0) {
    int batch = static_cast<int>(std::min<size_t>(count, IOV_MAX));
    ssize_t put = RetryInterrupted(
        [&] { return pwritev(static_cast<int>(file), next, batch, static_cast<off_t>(offset)); });
    if (put <= 0) return false;
    offset += static_cast<uint64_t>(put);
    SkipMoved(static_cast<size_t>(put), &next, &count);
  }
  return true;
#else
  (void)file, (void)offset, (void)pieces, (void)count;
  return false;
#endif
}
