#ifndef FSDPACK_PLATFORM_FILE_STREAM_H_
#define FSDPACK_PLATFORM_FILE_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

class NewFile;

// True when `path` names an existing file that is not a directory; a link
// counts by what it points to.
bool FileExists(const std::string& path);

// True when `path` names anything at all: a file, a directory, a device, a
// link, even one that leads nowhere.
bool NameExists(const std::string& path);

enum class FileMode {
  kOpenRead,         // an existing file, for reading only
  // The same, shared with other such streams, of this process or another
  // (two names of one file read on two threads; a replacement file another
  // run reads too), and refused by, and refusing, every other hold.
  kOpenReadShared,
  // Created, or an existing one opened as it is, for reading and writing;
  // Empty() empties it once the caller knows that destroys nothing it needs.
  kOpenOrCreate,
};

// The system's error code for a file that another stream holds: what a
// second open of it fails with.
int HeldFileError();

// The system's error code for a file that standard output or standard error
// writes into, which a run therefore neither reads nor writes: busy.
int BusyFileError();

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

// The identity of the regular file `path` names, links followed; unknown
// when it names none.
FileIdentity IdentityOfName(const std::string& path);

// What a name reaches, links followed: the identity of the regular file
// (unknown where it names none), its size, and whether another name may
// reach it (as FileStream::MayHaveOtherNames).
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

// The first `count` bytes of the regular file `path`, and its size, read
// shared; false where it holds fewer or cannot be read, which is no failure.
bool PeekFile(const std::string& path, void* data, size_t count, uint64_t* size);

// What ReadSmallFile found.
enum class SmallFile {
  kNone,      // no file: nothing, or a directory
  kWhole,     // the whole file, read
  kTooLarge,  // larger than the limit, or it changed while it was read
};

// Appends the file `path` whole to `data` when it holds at most `limit`
// bytes, opened shared: safe on several threads at once.
// Otherwise `data` is left as it was. EFOpenError as OpenIfFile.
SmallFile ReadSmallFile(const std::string& path, uint64_t limit, std::vector<char>* data);

// A piece of a scattered copy: `length` bytes at `at` in the target.
struct CopySegment {
  uint64_t at;
  uint64_t length;
  // Blocks copied by themselves each fail for themselves: a segment that
  // holds several back to back goes by reads, where a failure is the
  // caller's to take back and redo block by block.
  bool one_block = true;
};

// Shorter segments go best one block each: they may go from a view of the
// source, longer ones by reads.
constexpr uint64_t kShortSegment = 64 << 10;

// Copies move data in chunks of this size: when the source runs out in the
// middle of a copy, the whole chunks read so far stay in the target and the
// incomplete one is not written.
constexpr uint64_t kCopyChunkSize = 61440;

// A file held open without sharing for as long as the stream lives: no other
// open of the same file succeeds meanwhile, from this process or from another
// fsdpack. Every operation does all it promises or throws a Failure.
//
// Reads and writes are buffered; what a stream has written reaches the file by
// Close() at the latest, or when the stream is destroyed on the way out of a
// failure.
class FileStream {
 public:
  // EFOpenError or EFCreateError (by mode) naming the file and the reason.
  // Only a regular file opens: a directory, FIFO, socket or device fails
  // here, before anything is read from it or written to it.
  FileStream(const std::string& path, FileMode mode);
  ~FileStream();

  // The stream, or null when `path` names no file (nothing, or a
  // directory): the existence test and the open in one. EFOpenError when it
  // names a file that cannot be opened.
  static std::unique_ptr<FileStream> OpenIfFile(const std::string& path, FileMode mode);
  // A new file on its way to `path`, written unnamed (or under a temporary
  // name that starts with `temporary_prefix`) and given the name by
  // Commit() alone: dropped without it, nothing of it remains. EFCreateError
  // naming `path` when it cannot be made.
  static std::unique_ptr<FileStream> CreateNew(const std::string& path,
                                               const std::string& temporary_prefix);
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Exactly `count` bytes or EReadError "Stream read error".
  void ReadBuffer(void* data, size_t count);
  // Exactly `count` bytes or EWriteError "Stream write error".
  void WriteBuffer(const void* data, size_t count);

  uint64_t Position() const { return position_; }
  // A position past the end is fine: the next write fills the gap with zeros.
  void SetPosition(uint64_t position) { position_ = position; }
  // The size the file has (a stream opened for reading: had when opened),
  // without moving the position.
  uint64_t Size() const { return end_; }

  // Exactly `count` bytes at `offset`, read past the buffer without moving
  // the position, or EReadError. Safe from several threads at once while
  // nothing else uses the stream.
  void ReadAt(uint64_t offset, void* data, size_t count) const;
  // The same, but fewer bytes where the file ends first: how many were read.
  size_t ReadAtMost(uint64_t offset, void* data, size_t count) const;

  // Writes what waits in the buffer: the file then holds every byte this
  // stream has written, and WriteAt may add to it from another thread.
  void Flush();
  // Exactly `count` bytes at `offset`, past the buffer and without moving the
  // position, or EWriteError; what was written before a failure stays.
  // Safe from another thread while this stream is neither used nor holds
  // anything unwritten (Flush first).
  void WriteAt(uint64_t offset, const void* data, size_t count) const;
  // Moves to `position` past what WriteAt put in the file, up to `end`.
  void PassWritten(uint64_t position, uint64_t end) {
    position_ = position;
    end_ = std::max(end_, end);
  }

  // Drops everything written from `end` on, in the buffer and in the file,
  // and moves there; EWriteError when the system refuses.
  void DiscardFrom(uint64_t end);
  // The same without writing anything first: what waits to be written is
  // dropped, which must all lie at `end` or beyond.
  void Rewind(uint64_t end);
  // Unmaps the views of this file that copies were made from, once nothing
  // that waits to be written points into them.
  void ReleaseViews() { DropView(); }

  // Appends `count` bytes from `source`'s position at this stream's position,
  // advancing both. When `source` runs out first, the target keeps the whole
  // kCopyChunkSize chunks read and the copy fails with EReadError.
  void CopyFrom(FileStream& source, uint64_t count);

  // Copies `source`'s bytes from its position on, back to back, to the
  // `segments` of this stream, which follow one another with gaps that read
  // as zeros, and moves both positions past the end; the stream must end at
  // or before the first segment. Short pieces travel together: one read
  // fills many of them in the write buffer, or, with kernel copies, they
  // wait as pieces of a view of `source`'s file until this stream writes
  // (Flush at the latest), which `source` must stay open for. When `source`
  // runs out first, the segments copied whole stay and the copy fails with
  // EReadError: here, or at that write.
  void CopyScattered(FileStream& source, const CopySegment* segments, size_t count);

  // Whether the last failure came as what waited was written piece by
  // piece, each block as it would be copied by itself: the outcome is the
  // one copying block by block leaves, and nothing is to be redone.
  bool FailedBlockByBlock() const { return failed_block_by_block_; }

  // Whether copies into this stream may go inside the kernel, where the
  // system can copy between files: the same bytes, fewer of them through
  // this process. Off by default.
  void UseKernelCopies(bool use) { kernel_copies_ = use; }

  // Writes what is buffered and closes; EWriteError when that fails.
  void Close();
  // A stream of CreateNew: writes what is buffered and gives the file its
  // name, replacing in one step what had it (NewFile::CommitReplacing).
  void Commit();

  // Empties the file, dropping whatever is buffered, and moves to its start;
  // EFCreateError when the system refuses.
  void Empty();

  // Whether `path` names this very file, links followed; false when it names
  // nothing.
  bool IsSameFileAs(const std::string& path) const;
  FileIdentity Identity() const;

  // False only when no other name can reach this file: it has one link and
  // was opened by a path that passes through no symbolic link. Where that
  // holds, no other path can name it without a symbolic link of its own.
  bool MayHaveOtherNames() const;

 private:
  // Large enough that a run of small entries costs a few system calls per
  // megabyte rather than one per entry.
  static constexpr size_t kBufferSize = 1 << 20;
  static constexpr uint64_t kPageSize = 4096;

  FileStream(const std::string& path, intptr_t file, uint64_t size);
  uint64_t Remaining() const { return end_ > position_ ? end_ - position_ : 0; }
  size_t ScatterFromSource(FileStream& source, const CopySegment* segments, size_t count);
  size_t ScatterMapped(FileStream& source, const CopySegment* segments, size_t count);
  // Where what waits to be written ends: the buffer's bytes and the pieces
  // gathered between them.
  uint64_t PendingEnd() const { return buffer_start_ + buffer_used_ + gathered_bytes_; }
  void FlushGathered();
  bool SourcesStillHoldGathered() const;
  // `count` bytes of this file at `offset` in a view mapped for the
  // system's writes to copy from (this process never reads it itself, so a
  // file cut short meanwhile fails those writes rather than the process):
  // from the view held where it holds them, else from a new one of `size`
  // bytes at least; null where the system has none.
  const char* ViewAt(uint64_t offset, uint64_t count, uint64_t size);
  bool ViewHolds(uint64_t offset, uint64_t count) const;
  void DropView();
  uint64_t Transfer(FileStream& source, uint64_t count);
  char* ReserveAppend(size_t count);
  void CommitAppend(size_t count);
  size_t CachedAt(uint64_t position) const;
  void FillCache();
  void EnsureBuffer(size_t size);
  void PlaceBuffer(uint64_t file_position, size_t skew);

  std::string path_;
  intptr_t file_;
  std::unique_ptr<NewFile> new_file_;  // where made by CreateNew
  uint64_t position_ = 0;
  uint64_t end_ = 0;  // file size, counting what waits in the buffer
  // Holds either data not yet written (pending_) or data read ahead; left
  // uninitialized, since only what was put there is ever used.
  std::unique_ptr<char[]> buffer_;
  char* data_ = nullptr;  // where in buffer_ the buffered bytes start
  size_t buffer_size_ = 0;
  uint64_t buffer_start_ = 0;  // file position of buffer_[0]
  size_t buffer_used_ = 0;
  bool pending_ = false;
  bool kernel_copies_ = false;
  bool shared_ = false;  // opened with kOpenReadShared
  // Pieces of a view of the source's file, and zeros, that wait to be
  // written with the buffer's bytes, each after the first `after` of them:
  // a run of short entries and the replaced entries between runs go out in
  // one gathered write, the old entries' bytes copied once, by the system.
  struct GatheredPiece {
    size_t after;
    const char* data;
    size_t length;
    FileStream* source;  // null: zeros
    uint64_t source_at;
  };
  void Gather(const GatheredPiece& piece);
  // Writes what waited, `bytes` of the buffer with `gathered` between them,
  // as if each piece came by itself.
  void WriteGatheredOneByOne(const std::vector<GatheredPiece>& gathered,
                             const std::vector<char>& bytes);
  std::vector<GatheredPiece> gathered_;
  uint64_t gathered_bytes_ = 0;
  size_t gathered_pieces_ = 0;  // the write's pieces, the buffer's slices included
  uint64_t pending_file_end_ = 0;  // the file's size before what waits
  bool failed_block_by_block_ = false;
  const char* view_ = nullptr;  // of this file from view_start_ on
  uint64_t view_start_ = 0;
  size_t view_length_ = 0;
  // The view that follows this one, mapped on another thread while this
  // one is written from, which also unmaps the one before: setting up and
  // tearing down a view's pages, a sixth of a run of short entries, stays
  // off the thread that writes.
  void MapNextViewAhead(bool streaming);
  uint64_t NextViewRoom(uint64_t offset) const;
  std::future<const char*> ahead_;
  uint64_t ahead_start_ = 0;
  size_t ahead_length_ = 0;
  const char* retired_ = nullptr;  // the view before, not yet unmapped
  size_t retired_length_ = 0;
};

#endif  // FSDPACK_PLATFORM_FILE_STREAM_H_
