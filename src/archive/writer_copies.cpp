// The writer's copies: from a source file, or a run of blocks of the old
// archive, by the cheapest way the system and the new archive's file
// system allow.

#include <string.h>

#include <algorithm>

#include "archive/archive_writer.h"
#include "archive/writer_sizes.h"
#include "platform/failure.h"

size_t ArchiveWriter::CachedAt(const File& source, uint64_t offset) const {
  if (&source != cache_source_ || offset < cache_start_ || offset >= cache_start_ + cache_used_)
    return 0;
  return static_cast<size_t>(cache_start_ + cache_used_ - offset);
}

bool ArchiveWriter::FillCache(const File& source, uint64_t offset) {
  // A small file needs no more room than it has bytes.
  size_t size = static_cast<size_t>(std::min<uint64_t>(kBufferSize, source.Size()));
  if (!cache_) cache_.reset(new char[kBufferSize + kPageSize]);
  cache_source_ = &source;
  cache_start_ = offset;
  cache_used_ = source.ReadAtMost(offset, Skewed(cache_.get(), offset, kReadAheadSkew), size);
  return cache_used_ > 0;
}

void ArchiveWriter::Copy(const File& source, uint64_t offset, uint64_t count) {
  if (target_ == WriterTarget::kComparison && count >= kKernelCopyMinimum) {
    Flush();
    CompareGap();
    return CompareCopy(source, offset, count);
  }
  uint64_t done = 0;
  while (done < count) {
    uint64_t at = offset + done;
    uint64_t left = count - done;
    if (size_t cached = CachedAt(source, at)) {
      size_t n = static_cast<size_t>(std::min<uint64_t>({left, cached, kBufferSize}));
      const char* from = Skewed(cache_.get(), cache_start_, kReadAheadSkew) + (at - cache_start_);
      memcpy(ReserveAppend(n), from, n);
      CommitAppend(n);
      done += n;
      continue;
    }
    if (left >= kKernelCopyMinimum && kernel_copies_ && (at - position_) % kPageSize == 0) {
      Flush();
      int64_t n = source.CopyTo(at, file_->file(), position_, left);
      if (n > 0) {
        position_ += static_cast<uint64_t>(n);
        end_ = std::max(end_, position_);
        done += static_cast<uint64_t>(n);
        continue;
      }
      // Some file systems report 0 where they cannot copy: only a read can
      // tell that from the end of the source. -1: the system has no such
      // copy for these files, which one failed call tells for the run.
      if (n < 0) kernel_copies_ = false;
    }
    if (left >= kBufferSize / 2 || at + left >= source.Size()) {
      // Large pieces, and the last piece of a source, go straight from the
      // source into the buffer: reading ahead would gain nothing.
      size_t want = static_cast<size_t>(std::min<uint64_t>(left, kBufferSize));
      size_t got = source.ReadAtMost(at, ReserveAppend(want), want);
      CommitAppend(got);
      done += got;
      if (got < want) RaiseShortRead(source.path());
      continue;
    }
    if (!FillCache(source, at)) RaiseShortRead(source.path());
  }
}

void ArchiveWriter::JoinBlocks(const std::vector<Block>& blocks) {
  // Blocks that lie back to back both ways travel as one segment where
  // together they are long: one copy, inside the kernel where it can.
  segments_.clear();
  for (size_t b = 0; b < blocks.size();) {
    size_t e = b + 1;
    uint64_t length = blocks[b].length;
    while (e < blocks.size() && blocks[e - 1].at + blocks[e - 1].length == blocks[e].at)
      length += blocks[e++].length;
    if (e - b > 1 && length >= kShortSegment)
      segments_.push_back({blocks[b].at, length, blocks[b].index});
    else
      segments_.insert(segments_.end(), blocks.begin() + b, blocks.begin() + e);
    b = e;
  }
}

void ArchiveWriter::CopyBlocks(const File& old, uint64_t source, const std::vector<Block>& blocks) {
  if (target_ == WriterTarget::kComparison) {
    // Block by block, so that a difference is told by its entry.
    for (const Block& block : blocks) {
      Flush();
      entry_ = block.index;
      position_ = block.at;
      Copy(old, source, block.length);
      source += block.length;
    }
    return;
  }
  JoinBlocks(blocks);
  size_t done = 0;
  while (done < segments_.size()) {
    const Block& segment = segments_[done];
    if (segment.length >= kKernelCopyMinimum) {
      // Long enough to go by itself, through the kernel where it can.
      position_ = segment.at;
      Copy(old, source, segment.length);
      source += segment.length;
      ++done;
      continue;
    }
    size_t taken = CopyFromViews(old, &source, &segments_[done], segments_.size() - done);
    if (taken == 0) {
      // By reads: up to the next segment a view can take, where views are.
      size_t end = done + 1;
      while (end < segments_.size() &&
             !(views_usable_ && segments_[end].length < kShortSegment))
        ++end;
      taken = CopyByReads(old, &source, &segments_[done], end - done);
    }
    done += taken;
  }
}

void ArchiveWriter::Gather(const Gathered& piece) {
  // A slice of the buffer goes before it where bytes came in since the last.
  size_t from = gathered_.empty() ? 0 : gathered_.back().after;
  gathered_pieces_ += piece.after > from ? 2 : 1;
  gathered_.push_back(piece);
  gathered_bytes_ += piece.length;
}

size_t ArchiveWriter::CopyFromViews(const File& old, uint64_t* source, const Block* segments,
                                    size_t count) {
  if (!views_usable_) return 0;
  if (viewed_ != &old) {
    views_ = std::make_unique<ViewsInOrder>(old, kMappedWindow);
    viewed_ = &old;
  }
  // Short segments that one view holds, close together, within the old
  // archive as it was opened.
  bool waiting = buffer_used_ > 0 || !gathered_.empty();
  uint64_t end = waiting ? PendingEnd() : segments[0].at;
  if (waiting && (segments[0].at < end || segments[0].at - end > kMappedGap)) {
    Flush();
    end = segments[0].at;
  }
  // Within the view held, where it holds the first of them, so that views
  // follow one another rather than overlap (each costs its pages' mapping);
  // else within the next one.
  size_t taken = 0;
  uint64_t length = 0;
  uint64_t start_end = end;
  for (uint64_t room : {views_->HeldFrom(*source), views_->NextFrom(*source)}) {
    end = start_end;
    length = 0;
    taken = 0;
    while (taken < count) {
      const Block& segment = segments[taken];
      if (segment.length >= kShortSegment || segment.at < end || segment.at - end > kMappedGap ||
          length + segment.length > room || *source + length + segment.length > old.Size())
        break;
      length += segment.length;
      end = segment.at + segment.length;
      ++taken;
    }
    if (taken > 0) break;
  }
  if (taken == 0) return 0;
  // The pieces waiting point into the view held: it stays until they are
  // written.
  if (!gathered_.empty() && !views_->Holds(*source, length)) Flush();
  const char* view = views_->At(*source, length);
  if (view == nullptr) {
    views_usable_ = false;
    return 0;
  }
  if (!buffer_) buffer_.reset(new char[kBufferSize + kPageSize]);
  for (size_t i = 0; i < taken; ++i) {
    // The piece, zeros before it, a slice of the buffer before those and
    // one after.
    if (gathered_pieces_ + 4 > kMaxSlices) Flush();
    if (buffer_used_ == 0 && gathered_.empty()) {
      buffer_start_ = segments[i].at;
      data_ = Skewed(buffer_.get(), buffer_start_, kWriteSkew);
    }
    if (segments[i].at > PendingEnd())
      Gather({buffer_used_, kZeros, static_cast<size_t>(segments[i].at - PendingEnd())});
    size_t piece = static_cast<size_t>(segments[i].length);
    Gather({buffer_used_, view, piece});
    view += piece;
    *source += piece;
    viewed_end_ = std::max(viewed_end_, *source);
    // Kept up to date piece by piece: a write of what waits may come
    // before the next one.
    position_ = segments[i].at + piece;
    end_ = std::max(end_, position_);
  }
  views_->MapAhead(*source, false);
  if (PendingEnd() - buffer_start_ >= kGatheredWrite) Flush();
  return taken;
}

size_t ArchiveWriter::CopyByReads(const File& old, uint64_t* source, const Block* segments,
                                  size_t count) {
  // Read many at a time, straight into their places in the buffer, the
  // zeros between them laid down first.
  position_ = segments[0].at;
  char* first = ReserveAppend(static_cast<size_t>(segments[0].length));
  uint64_t first_at = segments[0].at;
  size_t room = kBufferSize - buffer_used_;
  FileSlice slices[kMaxSlices];
  size_t taken = 0;
  uint64_t end = first_at;
  while (taken < count && taken < kMaxSlices) {
    const Block& segment = segments[taken];
    if (segment.length >= kKernelCopyMinimum || segment.at + segment.length - first_at > room)
      break;
    memset(first + (end - first_at), 0, static_cast<size_t>(segment.at - end));
    slices[taken] = {first + (segment.at - first_at), static_cast<size_t>(segment.length)};
    end = segment.at + segment.length;
    ++taken;
  }
  uint64_t got = old.ReadScattered(*source, slices, taken);
  // The segments that arrived whole are in; the first that did not fails.
  size_t whole = 0;
  uint64_t kept = 0;
  while (whole < taken && kept + slices[whole].size <= got) kept += slices[whole++].size;
  if (whole > 0) {
    uint64_t kept_end = segments[whole - 1].at + segments[whole - 1].length;
    buffer_used_ += static_cast<size_t>(kept_end - first_at);
    position_ = kept_end;
    end_ = std::max(end_, position_);
  }
  *source += kept;
  if (whole < taken) RaiseShortRead(old.path());
  return taken;
}

bool ArchiveWriter::ViewedSourceHolds() const {
  // A view reads as zeros past the end of a file cut short meanwhile, up to
  // the end of that page, and fails a write only beyond it: what came from
  // a view stands only where the file still reaches the last byte taken.
  char byte;
  return viewed_end_ == 0 || viewed_->ReadAtMost(viewed_end_ - 1, &byte, 1) == 1;
}
