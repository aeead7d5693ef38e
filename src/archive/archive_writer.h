#ifndef FSDPACK_ARCHIVE_ARCHIVE_WRITER_H_
#define FSDPACK_ARCHIVE_ARCHIVE_WRITER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/strategy.h"
#include "platform/file.h"
#include "platform/mapped_view.h"
#include "platform/new_file.h"

// Where the block following `position` starts: the next multiple of 16. The
// table holds 32-bit offsets, so a start at 4 GiB or beyond fails with
// ERangeError rather than being written where no offset can reach it.
uint64_t BlockStart(uint64_t position);

// The new archive, and the one way into it: every byte of it is written
// here, from the header to the offsets patched into the table, and given the
// archive's name by Commit() alone (a run that fails leaves that name as it
// was). Bytes are appended at Position(), which only moves on; the gap that
// StartBlock() leaves before a block reads as zeros.
//
// It moves the bytes as cheaply as the system allows, where the strategy
// lets it, by what the new archive's file system does best: short writes
// gathered in a buffer of a megabyte; long copies inside the kernel where
// source and target lie alike within their pages (not on ext4, whose own
// copy is slower there than a read and a write; ext4 writes faster into
// room set aside ahead, see Reserve());
// short blocks of the old archive written straight from a view of it, many
// in one gathered write, the view mapped ahead on another thread; the rest
// read many at a time straight into the buffer. So writes may wait, and a
// copy from a view reads its source only when it is written.
//
// The same pass can make the archive into nothing, counting its bytes (a
// dry run), or into a comparison with the archive of that name as it is (a
// check), which stops at the first byte that differs.
//
// Failures. Each operation fails as writing every block in order, one after
// another, fails (the plain way): a block whose source runs out fails with
// EReadError, one that does not fit with EWriteError. What waits is written
// by Settle(), which a pass calls before it lets any failure out: a failure
// there belongs to an earlier block and is the one that leaves. Where one
// write carries several blocks and two faults meet in it (a full disk and a
// source cut short meanwhile), either may be the one told: the run fails,
// and no new archive appears, either way.
// Where the bytes go.
enum class WriterTarget {
  kNewArchive,  // a new archive, unnamed until Commit()
  kNothing,     // nowhere: only counted
  kComparison,  // compared with a file there
};

// Where a comparison found the first byte that differs: thrown by the
// operation that meets it, and no failure.
struct ArchiveDiffers {
  uint64_t offset;
  int64_t entry;  // whose block (or the zeros before it) holds it; -1: none
};

class ArchiveWriter {
 public:
  // The new archive that is to take the name `path`, made without a name
  // beside it; EFCreateError where it cannot be made. `strategy` tells
  // whether copies may go inside the kernel or from views. kNothing: only
  // fails where making it would fail. kComparison: compares with `existing`.
  ArchiveWriter(const std::string& path, const Strategy& strategy,
                WriterTarget target = WriterTarget::kNewArchive, File existing = File());
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  uint64_t Position() const { return position_; }
  // Where the archive ends: past the last byte written.
  uint64_t Size() const { return end_; }

  // Moves on to `position`, leaving what lies before it to be written by
  // WriteAt() (the table, once its offsets are known).
  void SkipTo(uint64_t position);

  // Moves on to where the next block starts, the next multiple of 16, and
  // returns it: the block of entry `index`. ERangeError where that lies at
  // 4 GiB or beyond, which no offset of the table can reach.
  uint64_t StartBlock(uint32_t index);

  // Appends `count` bytes.
  void Write(const void* data, size_t count);

  // Appends `count` bytes of `source` from `offset` on; EReadError where it
  // holds fewer.
  void Copy(const File& source, uint64_t offset, uint64_t count);

  // A block of the old archive and where it goes here.
  struct Block {
    uint64_t at;      // in the new archive: from Position() on, in order
    uint64_t length;
    uint32_t index;   // of the entry it is
  };
  // Appends blocks that lie back to back in `old` from `source` on, each at
  // its place, the gaps between them zeros: one run of copies, for as few
  // system calls as the blocks allow. EReadError where `old` runs out, at
  // the block it runs out in.
  void CopyBlocks(const File& old, uint64_t source, const std::vector<Block>& blocks);

  // Sets room aside for an archive of about `size` bytes before it is
  // written, where the strategy allows and the file system writes faster
  // so (ext4). What the archive does not use is given back by Commit().
  void Reserve(uint64_t size);

  // Writes what waits. A pass calls it before it lets a failure out.
  void Settle();

  // Writes `count` bytes at `offset`, where earlier bytes are: the table's
  // new offsets, once every block is in.
  void WriteAt(uint64_t offset, const void* data, size_t count);

  // Drops everything from `position` on, what waits and what is written,
  // and moves there: a placement started over.
  void Rewind(uint64_t position);

  // Writes what waits and gives the new archive its name, replacing in one
  // step what had it (NewFile::CommitReplacing). A comparison then compares
  // the length.
  void Commit();

 private:
  // Where a piece waiting to be written comes from: a view of the old
  // archive, or zeros; it goes after the first `after` bytes of the buffer.
  struct Gathered {
    size_t after;
    const char* data;
    size_t length;
  };

  bool Writes() const { return target_ == WriterTarget::kNewArchive; }
  void Put(uint64_t offset, const char* data, size_t count);
  void Compare(uint64_t offset, const char* data, size_t count, int64_t entry);
  void CompareGap();
  void CompareCopy(const File& source, uint64_t offset, uint64_t count);
  char* ReserveAppend(size_t count);
  void CommitAppend(size_t count);
  uint64_t PendingEnd() const { return buffer_start_ + buffer_used_ + gathered_bytes_; }
  void Flush();
  void FlushGathered();
  bool ViewedSourceHolds() const;
  bool FillCache(const File& source, uint64_t offset);
  size_t CachedAt(const File& source, uint64_t offset) const;
  void JoinBlocks(const std::vector<Block>& blocks);
  size_t CopyFromViews(const File& old, uint64_t* source, const Block* segments, size_t count);
  size_t CopyByReads(const File& old, uint64_t* source, const Block* segments, size_t count);
  void Gather(const Gathered& piece);

  WriterTarget target_;
  std::unique_ptr<NewFile> file_;  // kNewArchive
  File existing_;                  // kComparison
  std::unique_ptr<char[]> compared_;  // its bytes, a buffer at a time
  // A long copy compared: both files' pieces, read on the threads.
  struct ComparedPiece {
    std::unique_ptr<char[]> ours, theirs;
    size_t read = 0;  // bytes of the source read
    size_t same = 0;  // bytes alike from the piece's start
  };
  std::vector<ComparedPiece> compared_pieces_;
  int64_t entry_ = -1;  // whose block is written: the last StartBlock()
  unsigned threads_;    // a comparison's long copies are compared on these
  bool kernel_copies_;
  bool views_usable_;
  bool reserves_ = false;  // room may be set aside for the archive
  uint64_t reserved_ = 0;  // the size room was set aside for
  uint64_t position_ = 0;
  uint64_t end_ = 0;     // past the last byte written
  uint64_t filled_ = 0;  // the bytes before it are written or skipped

  // Bytes waiting to be written from buffer_start_ on, with the gathered
  // pieces between them. Left uninitialized: only what was put there is used.
  std::unique_ptr<char[]> buffer_;
  char* data_ = nullptr;
  uint64_t buffer_start_ = 0;
  size_t buffer_used_ = 0;
  std::vector<Gathered> gathered_;
  uint64_t gathered_bytes_ = 0;
  size_t gathered_pieces_ = 0;  // the write's pieces, the buffer's slices included
  uint64_t viewed_end_ = 0;     // of the bytes the gathered pieces take from views

  // Bytes of a source read ahead of its short copies: the plain way's
  // entries, read a megabyte at a time.
  std::unique_ptr<char[]> cache_;
  const File* cache_source_ = nullptr;
  uint64_t cache_start_ = 0;
  size_t cache_used_ = 0;

  const File* viewed_ = nullptr;  // the old archive, once views of it are mapped
  std::unique_ptr<ViewsInOrder> views_;
  std::vector<Block> segments_;  // of a run of blocks, joined where that pays
};

#endif  // FSDPACK_ARCHIVE_ARCHIVE_WRITER_H_
