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
// lets it: short writes gathered in a buffer of a megabyte; long copies
// inside the kernel where source and target lie alike within their pages;
// short blocks of the old archive written straight from a view of it, many
// in one gathered write, the view mapped ahead on another thread; the rest
// read many at a time straight into the buffer. So writes may wait, and a
// copy from a view reads its source only when it is written.
//
// Failures. Each operation fails as writing every block in order, one after
// another, fails (the plain way): a block whose source runs out fails with
// EReadError, one that does not fit with EWriteError. What waits is written
// by Settle(), which a pass calls before it lets any failure out: a failure
// there belongs to an earlier block and is the one that leaves. Where one
// write carries several blocks and two faults meet in it (a full disk and a
// source cut short meanwhile), either may be the one told: the run fails,
// and no new archive appears, either way.
class ArchiveWriter {
 public:
  // The new archive that is to take the name `path`, made without a name
  // beside it; EFCreateError where it cannot be made. `strategy` tells
  // whether copies may go inside the kernel or from views.
  ArchiveWriter(const std::string& path, const Strategy& strategy);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  uint64_t Position() const { return position_; }

  // Moves on to where the next block starts, the next multiple of 16, and
  // returns it. ERangeError where that lies at 4 GiB or beyond, which no
  // offset of the table can reach.
  uint64_t StartBlock();

  // Appends `count` bytes.
  void Write(const void* data, size_t count);

  // Appends `count` bytes of `source` from `offset` on; EReadError where it
  // holds fewer.
  void Copy(const File& source, uint64_t offset, uint64_t count);

  // A block of the old archive and where it goes here.
  struct Block {
    uint64_t at;      // in the new archive: from Position() on, in order
    uint64_t length;
  };
  // Appends blocks that lie back to back in `old` from `source` on, each at
  // its place, the gaps between them zeros: one run of copies, for as few
  // system calls as the blocks allow. EReadError where `old` runs out, at
  // the block it runs out in.
  void CopyBlocks(const File& old, uint64_t source, const std::vector<Block>& blocks);

  // Writes what waits. A pass calls it before it lets a failure out.
  void Settle();

  // Writes `count` bytes at `offset`, where earlier bytes are: the table's
  // new offsets, once every block is in.
  void WriteAt(uint64_t offset, const void* data, size_t count);

  // Drops everything from `position` on, what waits and what is written,
  // and moves there: a placement started over.
  void Rewind(uint64_t position);

  // Writes what waits and gives the new archive its name, replacing in one
  // step what had it (NewFile::CommitReplacing).
  void Commit();

 private:
  // Where a piece waiting to be written comes from: a view of the old
  // archive, or zeros; it goes after the first `after` bytes of the buffer.
  struct Gathered {
    size_t after;
    const char* data;
    size_t length;
  };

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

  NewFile file_;
  bool kernel_copies_;
  bool views_usable_;
  uint64_t position_ = 0;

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
