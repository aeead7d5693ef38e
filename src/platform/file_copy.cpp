// FileStream's copies from one stream to another: whole, or scattered to
// many places at once, and inside the kernel where that is faster.

#include <string.h>

#include <algorithm>

#include "platform/failure.h"
#include "platform/file_native.h"
#include "platform/file_stream.h"

namespace {

// Copies at least this long go through the kernel's own copy where it has
// one, if source and target lie alike within their pages: elsewhere that
// copy goes page by page and is slower than a read and a write.
constexpr uint64_t kKernelCopyMinimum = 256 << 10;

// Process-wide: cleared the first time the kernel refuses a copy, so that a
// file system without it costs one failed call per run, not one per entry.
bool kernel_copy_usable = true;

// Runs of short segments go from a view of the source mapped this much at a
// time, the next one mapped meanwhile: the pages of both count towards the
// process's memory while they are mapped. 8 MiB rather than 4: the runs cut
// at a view's end cost writes of their own. 16 MiB, with twice the memory,
// ran no faster.
// Long pieces do not: on some file systems (ext4) a long write from a view
// whose bytes lie a few bytes off the target's within their pages ran at a
// fraction of the speed of a read and a write, now and then.
constexpr uint64_t kMappedWindow = 8 << 20;
bool mapped_copy_usable = true;  // cleared as kernel_copy_usable

// What waits to be written, pieces of views included, goes out once it
// reaches this much: a write costs more on some file systems (ext4: a
// journal entry for the file's times) than copying a short run twice.
constexpr uint64_t kGatheredWrite = 1 << 20;

// Whether a segment may go from a view: short, and one block, which fails
// by itself when its source runs out. A longer one, read into the buffer,
// costs a system call per 64 KiB at most, and a view's pages count in the
// process's memory (entries of 16 bytes merge into segments of 64 KiB: a
// million of them in views took 10 MiB more).
bool Viewable(const CopySegment& segment) {
  return segment.length < kShortSegment && segment.one_block;
}

// The zeros between the blocks of a gathered write: at most this many.
constexpr uint64_t kMappedGap = 4096;
const char kZeros[kMappedGap] = {};

}  // namespace

void FileStream::CopyFrom(FileStream& source, uint64_t count) {
  uint64_t available = source.Remaining();
  uint64_t whole = count <= available
                       ? count
                       : available - available % kCopyChunkSize;
  uint64_t start = position_;
  uint64_t end_before = end_;
  uint64_t copied = Transfer(source, whole);
  if (copied < whole) {
    // The source shrank while it was read: keep only the whole chunks.
    uint64_t kept = copied - copied % kCopyChunkSize;
    DiscardFrom(kept > 0 ? start + kept : end_before);
  }
  if (copied < count) Raise(ErrorKind::EReadError, kStreamReadError);
}

uint64_t FileStream::Transfer(FileStream& source, uint64_t count) {
  uint64_t moved = 0;
  while (moved < count) {
    uint64_t left = count - moved;
    size_t cached = source.CachedAt(source.position_);
    if (cached > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(
          std::min<uint64_t>(left, cached), kBufferSize));
      memcpy(ReserveAppend(n),
             source.data_ + (source.position_ - source.buffer_start_),
             n);
      CommitAppend(n);
      source.position_ += n;
      moved += n;
      continue;
    }
    if (left >= kKernelCopyMinimum && kernel_copies_ && kernel_copy_usable &&
        (source.position_ - position_) % kPageSize == 0) {
      Flush();
      int64_t n = NativeCopy(source.file_, source.position_, file_, position_,
                             left);
      if (n > 0) {
        source.position_ += static_cast<uint64_t>(n);
        position_ += static_cast<uint64_t>(n);
        end_ = std::max(end_, position_);
        moved += static_cast<uint64_t>(n);
        continue;
      }
      // Some file systems report 0 where they cannot copy: only a read can
      // tell that from the end of the source.
      if (n < 0) kernel_copy_usable = false;
    }
    if (left >= kBufferSize / 2 || left >= source.Remaining()) {
      // Large pieces, and the last piece of a source, go straight from the
      // source into this stream's buffer: reading ahead would gain nothing.
      size_t want = static_cast<size_t>(std::min<uint64_t>(left, kBufferSize));
      char* to = ReserveAppend(want);
      int64_t got = NativeReadAt(source.file_, to, want, source.position_);
      if (got <= 0) return moved;
      CommitAppend(static_cast<size_t>(got));
      source.position_ += static_cast<uint64_t>(got);
      moved += static_cast<uint64_t>(got);
      continue;
    }
    source.FillCache();
    if (source.CachedAt(source.position_) == 0) return moved;
  }
  return moved;
}

void FileStream::CopyScattered(FileStream& source, const CopySegment* segments,
                               size_t count) {
  size_t done = 0;
  while (done < count) {
    const CopySegment& segment = segments[done];
    if (segment.length >= kKernelCopyMinimum) {
      // Long enough to go by itself, through the kernel where it can.
      position_ = segment.at;
      CopyFrom(source, segment.length);
      ++done;
    } else {
      size_t taken = ScatterMapped(source, segments + done, count - done);
      if (taken == 0) {
        // By reads: up to the next segment a view can take, where views
        // are there.
        size_t end = done + 1;
        while (end < count && !(kernel_copies_ && mapped_copy_usable && Viewable(segments[end])))
          ++end;
        taken = ScatterFromSource(source, segments + done, end - done);
      }
      done += taken;
    }
  }
}

size_t FileStream::ScatterMapped(FileStream& source, const CopySegment* segments,
                                 size_t count) {
  if (!kernel_copies_ || !mapped_copy_usable) return 0;
  // Short segments that one view of the source holds, close together, all
  // within the source as it was opened.
  bool waiting = pending_ && (buffer_used_ > 0 || !gathered_.empty());
  uint64_t end = waiting ? PendingEnd() : segments[0].at;
  if (waiting && (segments[0].at < end || segments[0].at - end > kMappedGap)) {
    Flush();
    waiting = false;
    end = segments[0].at;
  }
  // Within the view held, where it holds the first of them, so that views
  // follow one another rather than overlap (each costs its pages' mapping);
  // else within a new one.
  uint64_t held = source.ViewHolds(source.position_, 1)
                      ? source.view_start_ + source.view_length_ - source.position_
                      : 0;
  uint64_t next = source.NextViewRoom(source.position_);
  size_t taken = 0;
  uint64_t length = 0;
  uint64_t start_end = end;
  for (uint64_t room : {held, next}) {
    end = start_end;
    length = 0;
    taken = 0;
    while (taken < count) {
      const CopySegment& segment = segments[taken];
      if (!Viewable(segment) || segment.at < end ||
          segment.at - end > kMappedGap || length + segment.length > room ||
          length + segment.length > source.Remaining())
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
  if (!gathered_.empty() && !source.ViewHolds(source.position_, length)) Flush();
  const char* view = source.ViewAt(source.position_, length, kMappedWindow);
  if (view == nullptr) {
    mapped_copy_usable = false;
    return 0;
  }
  if (!pending_) {
    pending_ = true;
    buffer_used_ = 0;
    EnsureBuffer(kBufferSize);
  }
  uint64_t at = source.position_;
  for (size_t i = 0; i < taken; ++i) {
    // The piece, zeros before it, a slice of the buffer before those and
    // one after.
    if (gathered_pieces_ + 4 > kMaxPieces) Flush();
    if (buffer_used_ == 0 && gathered_.empty()) {
      // Nothing waits: the write starts at the file's end, with the zeros
      // before this piece, as the buffer's does.
      uint64_t gap = segments[i].at > end_ ? segments[i].at - end_ : 0;
      buffer_start_ = gap <= kMappedGap ? segments[i].at - gap : segments[i].at;
      pending_file_end_ = end_;
    }
    if (segments[i].at > PendingEnd()) {
      size_t gap = static_cast<size_t>(segments[i].at - PendingEnd());
      Gather({buffer_used_, kZeros, gap, nullptr, 0});
    }
    size_t piece = static_cast<size_t>(segments[i].length);
    Gather({buffer_used_, view, piece, &source, at});
    view += piece;
    at += piece;
    // Kept up to date piece by piece: a write of what waits may come
    // before the next one.
    position_ = segments[i].at + piece;
    end_ = std::max(end_, position_);
  }
  source.position_ = at;
  source.MapNextViewAhead(false);
  if (PendingEnd() - buffer_start_ >= kGatheredWrite) Flush();
  return taken;
}

void FileStream::Gather(const GatheredPiece& piece) {
  // A slice of the buffer goes before it where bytes came in since the last.
  size_t from = gathered_.empty() ? 0 : gathered_.back().after;
  gathered_pieces_ += piece.after > from ? 2 : 1;
  gathered_.push_back(piece);
  gathered_bytes_ += piece.length;
}

bool FileStream::SourcesStillHoldGathered() const {
  // A view reads as zeros past the end of a file cut short meanwhile, up to
  // the end of that page, and fails a write only beyond it: what came from
  // a view stands only where its file still reaches the last byte taken.
  std::vector<std::pair<const FileStream*, uint64_t>> ends;
  for (const GatheredPiece& piece : gathered_) {
    if (piece.source == nullptr) continue;
    auto found = std::find_if(ends.begin(), ends.end(),
                              [&](const auto& end) { return end.first == piece.source; });
    if (found == ends.end()) found = ends.insert(ends.end(), {piece.source, 0});
    found->second = std::max(found->second, piece.source_at + piece.length);
  }
  for (const auto& [source, end] : ends) {
    char byte;
    if (source->ReadAtMost(end - 1, &byte, 1) != 1) return false;
  }
  return true;
}

void FileStream::FlushGathered() {
  NativePiece pieces[kMaxPieces];
  size_t used = 0, from = 0;
  for (const GatheredPiece& piece : gathered_) {
    if (piece.after > from) pieces[used++] = {data_ + from, piece.after - from};
    pieces[used++] = {piece.data, piece.length};
    from = piece.after;
  }
  if (buffer_used_ > from) pieces[used++] = {data_ + from, buffer_used_ - from};
  uint64_t start = buffer_start_;
  bool written = NativeWriteGathered(file_, start, pieces, used);
  written = written && SourcesStillHoldGathered();
  // Whatever happens, this data is not offered again.
  std::vector<char> bytes;
  if (!written) bytes.assign(data_, data_ + buffer_used_);
  std::vector<GatheredPiece> gathered;
  gathered.swap(gathered_);
  gathered_bytes_ = 0;
  gathered_pieces_ = 0;
  buffer_used_ = 0;
  if (written) return;
  // The source was cut short meanwhile, or the disk is full: what went in
  // is taken out again, and the same pieces go by reads and writes, which
  // fail as they would have.
  if (NativeTruncate(file_, pending_file_end_) != 0)
    Raise(ErrorKind::EWriteError, kStreamWriteError);
  try {
    WriteGatheredOneByOne(gathered, bytes);
  } catch (const Failure&) {
    failed_block_by_block_ = true;
    throw;
  }
}

void FileStream::WriteGatheredOneByOne(const std::vector<GatheredPiece>& gathered,
                                       const std::vector<char>& bytes) {
  uint64_t position = position_, end = end_;
  position_ = buffer_start_;
  end_ = pending_file_end_;
  size_t from = 0;
  for (const GatheredPiece& piece : gathered) {
    WriteBuffer(bytes.data() + from, piece.after - from);
    from = piece.after;
    if (piece.source == nullptr) {
      position_ += piece.length;  // the zeros come with what follows
      continue;
    }
    // As the block would be copied by itself: from what the source holds
    // read ahead, if anything, and failing where it runs out.
    uint64_t source_position = piece.source->position_;
    piece.source->position_ = piece.source_at;
    CopyFrom(*piece.source, piece.length);
    piece.source->position_ = source_position;
  }
  WriteBuffer(bytes.data() + from, bytes.size() - from);
  position_ = position;
  end_ = std::max(end_, end);
  Flush();
}

bool FileStream::ViewHolds(uint64_t offset, uint64_t count) const {
  return view_ != nullptr && offset >= view_start_ && offset + count <= view_start_ + view_length_;
}

const char* FileStream::ViewAt(uint64_t offset, uint64_t count, uint64_t size) {
  if (ViewHolds(offset, count)) return view_ + (offset - view_start_);
  const char* ahead = ahead_.valid() ? ahead_.get() : nullptr;
  if (ahead != nullptr && offset >= ahead_start_ &&
      offset + count <= ahead_start_ + ahead_length_) {
    // Whatever pointed into the view held has been written: it goes with
    // the next view mapped ahead.
    if (retired_ != nullptr) NativeUnmapView(retired_, retired_length_);
    retired_ = view_;
    retired_length_ = view_length_;
    view_ = ahead;
    view_start_ = ahead_start_;
    view_length_ = ahead_length_;
    MapNextViewAhead(true);
    return view_ + (offset - view_start_);
  }
  if (ahead != nullptr) NativeUnmapView(ahead, ahead_length_);
  DropView();
  uint64_t start = offset / kMappedViewAlignment * kMappedViewAlignment;
  size_t length = static_cast<size_t>(std::max(size, offset - start + count));
  view_ = NativeMapView(file_, start, length);
  if (view_ == nullptr) return nullptr;
  view_start_ = start;
  view_length_ = length;
  return view_ + (offset - start);
}

void FileStream::MapNextViewAhead(bool streaming) {
  // Once half the view is used, or at once where the copy came into it
  // from the one before: a copy that leaves a view by a jump would not use
  // the next.
  if (view_ == nullptr || ahead_.valid() ||
      (!streaming && position_ < view_start_ + view_length_ / 2))
    return;
  uint64_t view_end = view_start_ + view_length_;
  if (view_end >= end_) return;
  // It starts a short segment before this one ends: the segment this one
  // cuts lies within it.
  uint64_t start = (view_end - kShortSegment) / kMappedViewAlignment * kMappedViewAlignment;
  size_t length = static_cast<size_t>(kMappedWindow);
  intptr_t file = file_;
  const char* retired = retired_;
  size_t retired_length = retired_length_;
  try {
    ahead_ = std::async(std::launch::async, [=] {
      if (retired != nullptr) NativeUnmapView(retired, retired_length);
      return NativeMapView(file, start, length);
    });
  } catch (...) {
    return;  // no thread or memory to be had: the next view is mapped when needed
  }
  ahead_start_ = start;
  ahead_length_ = length;
  retired_ = nullptr;
}

uint64_t FileStream::NextViewRoom(uint64_t offset) const {
  if (ahead_.valid() && offset >= ahead_start_ && offset < ahead_start_ + ahead_length_)
    return ahead_start_ + ahead_length_ - offset;
  return kMappedWindow;
}

void FileStream::DropView() {
  if (ahead_.valid()) {
    const char* ahead = ahead_.get();
    if (ahead != nullptr) NativeUnmapView(ahead, ahead_length_);
  }
  if (retired_ != nullptr) NativeUnmapView(retired_, retired_length_);
  if (view_ != nullptr) NativeUnmapView(view_, view_length_);
  retired_ = nullptr;
  view_ = nullptr;
}

size_t FileStream::ScatterFromSource(FileStream& source, const CopySegment* segments,
                                     size_t count) {
  position_ = segments[0].at;
  char* first = ReserveAppend(static_cast<size_t>(segments[0].length));
  uint64_t first_at = segments[0].at;
  size_t room = buffer_size_ - buffer_used_;
  NativeSlice slices[kMaxSlices];
  size_t taken = 0;
  uint64_t end = first_at;  // of the segments taken, in the file
  while (taken < count && taken < kMaxSlices) {
    const CopySegment& segment = segments[taken];
    if (segment.length >= kKernelCopyMinimum ||
        segment.at + segment.length - first_at > room)
      break;
    memset(first + (end - first_at), 0, static_cast<size_t>(segment.at - end));
    slices[taken] = {first + (segment.at - first_at), static_cast<size_t>(segment.length)};
    end = segment.at + segment.length;
    ++taken;
  }
  uint64_t got = NativeReadScattered(source.file_, slices, taken, source.position_);
  // Keep the segments that arrived whole.
  size_t whole = 0;
  uint64_t kept = 0;
  while (whole < taken && kept + slices[whole].size <= got) kept += slices[whole++].size;
  uint64_t kept_end = whole == 0 ? first_at : segments[whole - 1].at + segments[whole - 1].length;
  if (whole > 0) {
    buffer_used_ += static_cast<size_t>(kept_end - first_at);
    position_ = kept_end;
    end_ = std::max(end_, position_);
  } else {
    // Nor the zeros laid down before the first of them: what waits ends
    // where the file does again.
    uint64_t without_bytes = buffer_start_ + gathered_bytes_;
    buffer_used_ = static_cast<size_t>(std::max(end_, without_bytes) - without_bytes);
  }
  source.position_ += kept;
  if (whole < taken) Raise(ErrorKind::EReadError, kStreamReadError);
  return taken;
}

