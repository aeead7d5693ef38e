#ifndef FSDPACK_PLATFORM_FILE_H_
#define FSDPACK_PLATFORM_FILE_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/native_io.h"

// What tells one regular file from another, whatever name reaches it:
// (device, inode) on POSIX, (volume serial, file index) on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool known = false;  // false: no regular file
  // False where the system cannot tell the volume: Wine's handles for the
  // standard streams a Unix shell opened.
  bool volume_known = true;
};

// Whether `a` and `b` are one and the same regular file.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.index == b.index &&
         (a.volume == b.volume || !a.volume_known || !b.volume_known);
}

enum class FileMode {
  // An existing file, for reading only, held without sharing for as long as
  // it is open: no other open of it succeeds meanwhile, from this process or
  // from another fsdpack.
  kRead,
  // The same, shared with other such opens, of this process or another (two
  // names of one file read on two threads; a replacement file another run
  // reads too), and refused by, and refusing, every other hold.
  kReadShared,
};

// The system's error code for a file that another open holds: what a
// second open of it fails with.
int HeldFileError();
// The system's error code for a file that standard output or standard error
// writes into, which a run therefore neither reads nor writes: busy.
int BusyFileError();

// Memory that a scattered read fills, and that a gathered write takes.
struct FileSlice {
  char* data;
  size_t size;
};
struct FilePiece {
  const char* data;
  size_t size;
};
// At most this many of them at a time.
constexpr size_t kMaxSlices = 1024;

// An open regular file of the system's, closed when it goes. Reads and
// writes name their place in the file and may come from several threads at
// once. Every operation does all it promises or throws a Failure.
class File {
 public:
  File() = default;
  // Takes over `native`, a regular file opened by the name `path`, of
  // `size` bytes; `held` where it is among the files this process holds
  // (FileMode::kRead opens it so).
  File(NativeFile native, std::string path, uint64_t size, bool held);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // EFOpenError naming the file and the reason. Only a regular file opens:
  // a directory, FIFO, socket or device fails here, before anything is read.
  static File Open(const std::string& path, FileMode mode);
  // The same, but a name that holds no file (nothing, or a directory) gives
  // a File that is not open: the existence test and the open in one.
  static File OpenIfFile(const std::string& path, FileMode mode);

  bool IsOpen() const { return native_ != kNoFile; }
  NativeFile native() const { return native_; }
  const std::string& path() const { return path_; }
  // Its size when it was opened.
  uint64_t Size() const { return size_; }

  // Up to `count` bytes at `offset`: fewer only where the file ends first.
  size_t ReadAtMost(uint64_t offset, void* data, size_t count) const;
  // Exactly `count` bytes or EReadError "Stream read error".
  void ReadAt(uint64_t offset, void* data, size_t count) const;
  // Fills `slices` in order from the file's consecutive bytes at `offset`:
  // the bytes read, fewer only where the file ends first. The slices lie in
  // one buffer in increasing order, with zeros between them before and
  // after.
  uint64_t ReadScattered(uint64_t offset, const FileSlice* slices, size_t count) const;

  // Exactly `count` bytes at `offset`, or EWriteError "Stream write error"
  // with the system's error code; what went in before a failure stays.
  void WriteAt(uint64_t offset, const void* data, size_t count) const;
  // `pieces` back to back at `offset`, in as few system calls as it takes:
  // 0 where all of them went in, else the system's error code, also where
  // the system has no such write. What went in before a failure (a full
  // disk, a view of a file cut short) stays.
  int WriteGathered(uint64_t offset, const FilePiece* pieces, size_t count) const;
  // Copies inside the kernel from this file's `offset` to `target`'s
  // `target_offset`, without the data passing through this process: the
  // bytes copied, 0 where this file has none left there, -1 where the system
  // cannot copy between these files (the caller reads and writes instead,
  // which also tells a real failure's side).
  int64_t CopyTo(uint64_t offset, const File& target, uint64_t target_offset,
                 uint64_t count) const;
  // Cuts the file at `size`; EWriteError when the system refuses.
  void Truncate(uint64_t size) const;
  // Sets room aside on the disk for the file to grow to `size` bytes, its
  // size unchanged, where the system can. Whether it did; where it could set
  // aside only part, that part is given back. Room past the end of the file
  // is given back by a Truncate at its size.
  bool Reserve(uint64_t size) const;

  // Unknown where it is no regular file.
  FileIdentity Identity() const;
  // False only when no other name can reach this file: it has one link and
  // was opened by a path that passes through no symbolic link. Where that
  // holds, no other path can name it without a symbolic link of its own.
  bool MayHaveOtherNames() const;

  void Close();
  // Gives the system's file up, open, to the caller, who closes it.
  NativeFile Release();

 private:
  NativeFile native_ = kNoFile;
  std::string path_;
  uint64_t size_ = 0;
  bool held_ = false;
};

// The kind of file system that holds a file, where the ways of writing one
// differ in what they cost: a file system in memory (tmpfs, ramfs), ext4
// (with ext2 and ext3, which share its mark), or another one.
enum class FileSystemKind { kMemory, kExt4, kOther };
FileSystemKind FileSystemOf(const File& file);

// True when `path` names an existing file that is not a directory; a link
// counts by what it points to.
bool FileExists(const std::string& path);
// True when `path` names anything at all: a file, a directory, a device, a
// link, even one that leads nowhere.
bool NameExists(const std::string& path);
// True when `path` names a directory; a link counts by what it points to.
bool DirectoryExists(const std::string& path);
// The identity of the regular file `path` names, links followed; unknown
// when it names none.
FileIdentity IdentityOfName(const std::string& path);

// The size of the regular file `path` names, links followed; -1 where it
// names none.
int64_t SizeOfFile(const std::string& path);

// What a name reaches, links followed: the identity of the regular file
// (unknown where it names none), its size, and whether another name may
// reach it (as File::MayHaveOtherNames).
struct NameFacts {
  FileIdentity identity;
  uint64_t size = 0;
  bool may_have_other_names = true;
};
NameFacts FactsOfName(const std::string& path);

// What a new file that is to take the name `path` in place of what has it
// meets there, found as opening that for writing would find it, without
// creating or changing anything: the system's error code for a directory,
// something that is no regular file, a file that may not be written, or one
// held by another program; 0 where nothing has the name, or a link has it,
// which is replaced itself, never what it leads to.
int ReplaceableError(const std::string& path);

// What making a new file named `path` would meet, found without making
// anything: the system's error code where its directory is missing, is no
// directory, or may not be written in; else 0.
int CreatableError(const std::string& path);

// The first `count` bytes of the regular file `path`, and its size, read
// shared; false where it holds fewer or cannot be read, which is no failure.
bool PeekFile(const std::string& path, void* data, size_t count, uint64_t* size);

// What ReadSmallFile found.
enum class SmallFile {
  kNone,      // no file: nothing, or a directory
  kWhole,     // the whole file, read
  kTooLarge,  // larger than the room, or it changed while it was read
};
// Reads the file `path` whole into `room` when it holds at most
// `room_size` bytes, and tells its size in `size`; opened shared: safe on
// several threads at once. Nothing is written past `room_size` bytes; a
// file that shrank while it was read may have left part of itself there.
// EFOpenError as File::OpenIfFile.
SmallFile ReadSmallFile(const std::string& path, char* room, size_t room_size, size_t* size);

#endif  // FSDPACK_PLATFORM_FILE_H_
