// The writer's comparison: what a rebuild would write, set against the file
// already there, which stops at the first byte that differs.

#include <string.h>

#include <algorithm>

#include "archive/archive_writer.h"
#include "archive/writer_sizes.h"
#include "platform/failure.h"
#include "util/ordered_work.h"

namespace {

// Both files are read and compared a buffer's size at a time.
constexpr size_t kPiece = kBufferSize;

}  // namespace

void ArchiveWriter::CompareGap() {
  for (uint64_t n; target_ == WriterTarget::kComparison && filled_ < position_; filled_ += n) {
    n = std::min(position_ - filled_, kMappedGap);
    Compare(filled_, kZeros, static_cast<size_t>(n), entry_);
  }
}

void ArchiveWriter::CompareCopy(const File& source, uint64_t offset, uint64_t count) {
  // Both files are read a piece at a time and the pieces compared, on the
  // threads where there are several: the reads, which copy every byte once
  // more, are most of the work.
    size_t pieces = static_cast<size_t>((count + kPiece - 1) / kPiece);
  size_t window = std::max<size_t>(2, 4 * threads_);
  if (compared_pieces_.size() < window) {
    compared_pieces_.resize(window);
    for (ComparedPiece& piece : compared_pieces_) {
      if (piece.ours) continue;
      piece.ours.reset(new char[kPiece]);
      piece.theirs.reset(new char[kPiece]);
    }
  }
  auto length_of = [&](size_t k) {
    return static_cast<size_t>(std::min<uint64_t>(kPiece, count - uint64_t{k} * kPiece));
  };
  uint64_t start = position_;
  OrderedWork compared(pieces, threads_, window, [&](size_t k, unsigned) {
    ComparedPiece& piece = compared_pieces_[k % window];
    size_t n = length_of(k);
    size_t got = source.ReadAtMost(offset + uint64_t{k} * kPiece, piece.ours.get(), n);
    size_t there = existing_.ReadAtMost(start + uint64_t{k} * kPiece, piece.theirs.get(), got);
    piece.read = got;
    piece.same = there;
    if (there != got || memcmp(piece.ours.get(), piece.theirs.get(), got) != 0) {
      piece.same = 0;
      while (piece.same < there && piece.ours[piece.same] == piece.theirs[piece.same])
        ++piece.same;
    }
  });
  for (size_t k = 0; k < pieces; ++k) {
    compared.Take(k);
    const ComparedPiece& piece = compared_pieces_[k % window];
    // A byte that differs before the source runs out is the result; a
    // source that runs out where all before matched fails as a read.
    if (piece.same < piece.read)
      throw ArchiveDiffers{start + uint64_t{k} * kPiece + piece.same, entry_};
    if (piece.read < length_of(k)) RaiseShortRead(source.path());
    position_ += length_of(k);
    end_ = std::max(end_, position_);
    filled_ = std::max(filled_, position_);
  }
}

void ArchiveWriter::Compare(uint64_t offset, const char* data, size_t count, int64_t entry) {
  if (!compared_) compared_.reset(new char[kPiece]);
  for (size_t done = 0; done < count;) {
    size_t n = std::min(count - done, kPiece);
    size_t got = existing_.ReadAtMost(offset + done, compared_.get(), n);
    if (got != n || memcmp(data + done, compared_.get(), n) != 0) {
      size_t same = 0;
      while (same < got && data[done + same] == compared_[same]) ++same;
      throw ArchiveDiffers{offset + done + same, entry};
    }
    done += n;
  }
}
