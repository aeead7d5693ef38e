#include "archive/archive_writer.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "archive/layout.h"
#include "archive/writer_sizes.h"
#include "platform/failure.h"

uint64_t BlockStart(uint64_t position) {
  uint64_t start = AlignUp(position);
  if (start > UINT32_MAX) Raise(ErrorKind::ERangeError, kRangeCheckError);
  return start;
}

ArchiveWriter::ArchiveWriter(const std::string& path, const Strategy& strategy,
                             WriterTarget target, File existing)
    : target_(target),
      existing_(std::move(existing)),
      threads_(strategy.worker_threads),
      kernel_copies_(strategy.kernel_copies && target == WriterTarget::kNewArchive),
      views_usable_(kernel_copies_) {
  if (!Writes()) return;
  file_ = std::make_unique<NewFile>(path, ".fsdpack-");
  // What the file system does best (docs/performance.md has the figures):
  // ext4's own copy runs slower than a read and a write unless it starts a
  // file, and its writes run faster into room set aside ahead.
  if (FileSystemOf(file_->file()) == FileSystemKind::kExt4) {
    kernel_copies_ = false;
    reserves_ = strategy.reserved_room;
  }
}

void ArchiveWriter::Reserve(uint64_t size) {
  if (reserves_ && file_->file().Reserve(size)) reserved_ = size;
}

ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::SkipTo(uint64_t position) {
  Flush();
  position_ = position;
  filled_ = std::max(filled_, position);
}

uint64_t ArchiveWriter::StartBlock(uint32_t index) {
  uint64_t start = BlockStart(position_);
  // A comparison tells whose block a difference lies in: what waits is
  // compared before the next block begins.
  if (target_ == WriterTarget::kComparison) Flush();
  entry_ = index;
  position_ = start;
  return start;
}

void ArchiveWriter::Put(uint64_t offset, const char* data, size_t count) {
  if (Writes())
    file_->file().WriteAt(offset, data, count);
  else if (target_ == WriterTarget::kComparison)
    Compare(offset, data, count, entry_);
}

char* ArchiveWriter::ReserveAppend(size_t count) {
  if (!buffer_) buffer_.reset(new char[kBufferSize + kPageSize]);
  bool waiting = buffer_used_ > 0 || !gathered_.empty();
  uint64_t pending_end = PendingEnd();
  if (waiting && position_ != pending_end) {
    // The zeros before a block travel in the same write as the block where
    // they are few; any other jump writes what waits first.
    uint64_t gap = position_ - pending_end;
    if (position_ > pending_end && gap <= kPageSize && gap + count <= kBufferSize - buffer_used_) {
      memset(data_ + buffer_used_, 0, static_cast<size_t>(gap));
      buffer_used_ += static_cast<size_t>(gap);
    } else {
      Flush();
    }
  }
  if (count > kBufferSize - buffer_used_) Flush();
  if (buffer_used_ == 0 && gathered_.empty()) {
    // A gap before the write stays a hole of the file, which reads as zeros,
    // and a comparison compares those zeros.
    CompareGap();
    buffer_start_ = position_;
    data_ = Skewed(buffer_.get(), buffer_start_, kWriteSkew);
  }
  return data_ + buffer_used_;
}

void ArchiveWriter::CommitAppend(size_t count) {
  buffer_used_ += count;
  position_ += count;
  end_ = std::max(end_, position_);
  filled_ = std::max(filled_, position_);
}

void ArchiveWriter::Write(const void* data, size_t count) {
  const char* in = static_cast<const char*>(data);
  if (count >= kBufferSize) {
    // Goes from where it is: copying it into the buffer would gain nothing.
    Flush();
    Put(position_, in, count);
    position_ += count;
    end_ = std::max(end_, position_);
    filled_ = std::max(filled_, position_);
    return;
  }
  while (count > 0) {
    size_t n = std::min(count, kBufferSize);
    memcpy(ReserveAppend(n), in, n);
    CommitAppend(n);
    in += n;
    count -= n;
  }
}

void ArchiveWriter::FlushGathered() {
  FilePiece pieces[kMaxSlices];
  size_t used = 0, from = 0;
  for (const Gathered& piece : gathered_) {
    if (piece.after > from) pieces[used++] = {data_ + from, piece.after - from};
    pieces[used++] = {piece.data, piece.length};
    from = piece.after;
  }
  if (buffer_used_ > from) pieces[used++] = {data_ + from, buffer_used_ - from};
  int error = file_->file().WriteGathered(buffer_start_, pieces, used);
  bool held = ViewedSourceHolds();
  // Whatever happens, this data is not offered again.
  gathered_.clear();
  gathered_bytes_ = 0;
  gathered_pieces_ = 0;
  buffer_used_ = 0;
  viewed_end_ = 0;
  // The old archive cut short since it was opened fails as a read of it
  // would have; a write that fails otherwise, as a write.
  if (!held) RaiseShortRead(viewed_->path());
  if (error != 0) RaiseWriteError(file_->file().path(), error);
}

void ArchiveWriter::Flush() {
  if (!gathered_.empty()) return FlushGathered();
  if (buffer_used_ == 0) return;
  size_t used = buffer_used_;
  // Whatever happens, this data is not offered again.
  buffer_used_ = 0;
  Put(buffer_start_, data_, used);
}

void ArchiveWriter::Settle() { Flush(); }

void ArchiveWriter::WriteAt(uint64_t offset, const void* data, size_t count) {
  Flush();
  entry_ = -1;
  Put(offset, static_cast<const char*>(data), count);
  end_ = std::max(end_, offset + count);
}

void ArchiveWriter::Rewind(uint64_t position) {
  gathered_.clear();
  gathered_bytes_ = 0;
  gathered_pieces_ = 0;
  buffer_used_ = 0;
  viewed_end_ = 0;
  views_.reset();
  viewed_ = nullptr;
  cache_source_ = nullptr;
  if (Writes()) file_->file().Truncate(position);
  position_ = end_ = filled_ = position;
}

void ArchiveWriter::Commit() {
  Flush();
  views_.reset();
  // Room set aside past the end goes back.
  if (reserved_ > end_) file_->file().Truncate(end_);
  if (Writes()) file_->CommitReplacing();
  if (target_ == WriterTarget::kComparison && existing_.Size() != end_)
    throw ArchiveDiffers{std::min(existing_.Size(), end_), -1};
}
