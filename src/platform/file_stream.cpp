#include "platform/file_stream.h"

#include <string.h>

#include <algorithm>

#include "platform/failure.h"
#include "platform/file_native.h"
#include "platform/new_file.h"

namespace {

// Where in a page the buffer's bytes lie, against where they lie in the
// file. A copy between two addresses a little apart modulo a page runs at a
// fraction of its speed (loads alias the stores just made), so reads ahead
// and writes keep their data half a page and a quarter page off the file's
// page offsets, away from the file and from each other.
constexpr size_t kReadAheadSkew = 1024;
constexpr size_t kWriteSkew = 2048;

}  // namespace

bool FileExists(const std::string& path) { return NativeIsFile(path); }

SmallFile ReadSmallFile(const std::string& path, uint64_t limit, std::vector<char>* data) {
  std::unique_ptr<FileStream> file = FileStream::OpenIfFile(path, FileMode::kOpenReadShared);
  if (!file) return SmallFile::kNone;
  if (file->Size() > limit) return SmallFile::kTooLarge;
  size_t start = data->size();
  size_t size = static_cast<size_t>(file->Size());
  data->resize(start + size);
  // One that shrank meanwhile is no whole file.
  if (file->ReadAtMost(0, data->data() + start, size) == size) return SmallFile::kWhole;
  data->resize(start);
  return SmallFile::kTooLarge;
}

bool NameExists(const std::string& path) { return NativeNameExists(path); }

NameFacts FactsOfName(const std::string& path) { return NativeFactsOfName(path); }

int ReplaceableError(const std::string& path) { return NativeReplaceableError(path); }

bool PeekFile(const std::string& path, void* data, size_t count, uint64_t* size) {
  intptr_t file = kNoFile;
  if (NativeOpen(path, FileMode::kOpenReadShared, &file, size) != 0) return false;
  size_t got = 0;
  while (got < count) {
    int64_t n = NativeReadAt(file, static_cast<char*>(data) + got, count - got, got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  NativeClose(file, true);
  return got == count;
}

FileStream::FileStream(const std::string& path, FileMode mode)
    : path_(path), file_(kNoFile), shared_(mode == FileMode::kOpenReadShared) {
  uint64_t size = 0;
  int error = NativeOpen(path, mode, &file_, &size);
  if (error != 0) {
    RaiseFileError(mode == FileMode::kOpenOrCreate ? ErrorKind::EFCreateError
                                                   : ErrorKind::EFOpenError,
                   path, error);
  }
  end_ = size;
}

FileStream::FileStream(const std::string& path, intptr_t file, uint64_t size)
    : path_(path), file_(file), end_(size) {}

std::unique_ptr<FileStream> FileStream::OpenIfFile(const std::string& path, FileMode mode) {
  intptr_t file = kNoFile;
  uint64_t size = 0;
  int error = NativeOpen(path, mode, &file, &size);
  if (error == 0) {
    std::unique_ptr<FileStream> stream(new FileStream(path, file, size));
    stream->shared_ = mode == FileMode::kOpenReadShared;
    return stream;
  }
  // An error that does not tell (no right to search a directory on the way,
  // say) is decided by the existence test, as if it had come first.
  if (NativeErrorMeansNoFile(error) || !NativeIsFile(path)) return nullptr;
  RaiseFileError(ErrorKind::EFOpenError, path, error);
}

std::unique_ptr<FileStream> FileStream::CreateNew(const std::string& path,
                                                  const std::string& temporary_prefix) {
  auto file = std::make_unique<NewFile>(path, temporary_prefix);
  std::unique_ptr<FileStream> stream(new FileStream(path, file->Native(), 0));
  stream->new_file_ = std::move(file);
  return stream;
}

void FileStream::Commit() {
  Flush();
  file_ = kNoFile;
  std::unique_ptr<NewFile> file = std::move(new_file_);
  file->CommitReplacing();
}

FileStream::~FileStream() {
  DropView();
  // A new file that was not committed goes, and nothing of it is written.
  if (new_file_) return;
  if (file_ == kNoFile) return;
  // Only reached without Close() on the way out of a failure: keep what was
  // written before it, and let the first failure be the one reported.
  try {
    Flush();
  } catch (const Failure&) {
  }
  NativeClose(file_, shared_);
}

void FileStream::Close() {
  DropView();
  if (new_file_) {
    // Closed without Commit(): dropped.
    new_file_.reset();
    file_ = kNoFile;
  }
  if (file_ == kNoFile) return;
  Flush();
  NativeClose(file_, shared_);
  file_ = kNoFile;
}

void FileStream::Empty() {
  // Only a file that holds something is truncated: some file systems (ext4)
  // take a truncation to zero as a file being replaced and write it out
  // when it is closed.
  int error = end_ > 0 ? NativeTruncate(file_, 0) : 0;
  if (error != 0) RaiseFileError(ErrorKind::EFCreateError, path_, error);
  end_ = 0;
  position_ = 0;
  buffer_used_ = 0;
  gathered_.clear();
  gathered_bytes_ = 0;
  gathered_pieces_ = 0;
}

bool FileStream::IsSameFileAs(const std::string& path) const {
  return SameFile(Identity(), IdentityOfName(path));
}

FileIdentity FileStream::Identity() const { return NativeIdentity(file_); }

FileIdentity IdentityOfName(const std::string& path) { return NativeIdentityOfName(path); }

bool FileStream::MayHaveOtherNames() const {
  return NativeMayHaveOtherNames(file_, path_);
}

void FileStream::EnsureBuffer(size_t size) {
  if (buffer_size_ >= size) return;
  buffer_.reset(new char[size + kPageSize]);
  buffer_size_ = size;
  data_ = buffer_.get();
}

void FileStream::PlaceBuffer(uint64_t file_position, size_t skew) {
  uintptr_t address = reinterpret_cast<uintptr_t>(buffer_.get());
  data_ = buffer_.get() + (file_position + skew - address) % kPageSize;
}

size_t FileStream::CachedAt(uint64_t position) const {
  if (pending_ || position < buffer_start_ ||
      position >= buffer_start_ + buffer_used_)
    return 0;
  return static_cast<size_t>(buffer_start_ + buffer_used_ - position);
}

void FileStream::FillCache() {
  Flush();
  pending_ = false;
  buffer_start_ = position_;
  buffer_used_ = 0;
  if (position_ >= end_) return;
  // A small file needs no more buffer than it has bytes.
  if (buffer_size_ == 0)
    EnsureBuffer(static_cast<size_t>(std::min<uint64_t>(kBufferSize, end_)));
  PlaceBuffer(buffer_start_, kReadAheadSkew);
  while (buffer_used_ < buffer_size_) {
    int64_t got = NativeReadAt(file_, data_ + buffer_used_,
                               buffer_size_ - buffer_used_,
                               buffer_start_ + buffer_used_);
    if (got <= 0) break;
    buffer_used_ += static_cast<size_t>(got);
  }
}

size_t FileStream::ReadAtMost(uint64_t offset, void* data, size_t count) const {
  char* out = static_cast<char*>(data);
  size_t done = 0;
  while (done < count) {
    int64_t got = NativeReadAt(file_, out + done, count - done, offset + done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void FileStream::ReadAt(uint64_t offset, void* data, size_t count) const {
  if (ReadAtMost(offset, data, count) != count) Raise(ErrorKind::EReadError, kStreamReadError);
}

void FileStream::ReadBuffer(void* data, size_t count) {
  char* out = static_cast<char*>(data);
  while (count > 0) {
    size_t cached = CachedAt(position_);
    if (cached == 0) {
      FillCache();
      cached = CachedAt(position_);
      if (cached == 0) Raise(ErrorKind::EReadError, kStreamReadError);
    }
    size_t n = std::min(count, cached);
    memcpy(out, data_ + (position_ - buffer_start_), n);
    out += n;
    count -= n;
    position_ += n;
  }
}

void FileStream::Flush() {
  if (!gathered_.empty()) return FlushGathered();
  if (!pending_ || buffer_used_ == 0) return;
  size_t used = buffer_used_;
  // Whatever happens, this data is not offered again.
  buffer_used_ = 0;
  WriteAt(buffer_start_, data_, used);
}

void FileStream::WriteAt(uint64_t offset, const void* data, size_t count) const {
  bool written = WriteAll(static_cast<const char*>(data), count,
                          [&](const char* some, size_t size) {
                            int64_t put = NativeWriteAt(file_, some, size, offset);
                            if (put > 0) offset += static_cast<uint64_t>(put);
                            return put;
                          });
  if (!written) Raise(ErrorKind::EWriteError, kStreamWriteError);
}

char* FileStream::ReserveAppend(size_t count) {
  if (!pending_) {
    // Read-ahead is dropped: what this stream writes may change it.
    pending_ = true;
    buffer_used_ = 0;
    EnsureBuffer(kBufferSize);
  }
  bool waiting = buffer_used_ > 0 || !gathered_.empty();
  uint64_t buffered_end = PendingEnd();
  if (waiting && position_ != buffered_end) {
    // A gap past the end of the file reads as zeros, so the zeros can travel
    // in the same write as the data after them; any other jump writes first.
    uint64_t gap = position_ - buffered_end;
    if (position_ > buffered_end && buffered_end == end_ &&
        gap + count <= buffer_size_ - buffer_used_) {
      memset(data_ + buffer_used_, 0, static_cast<size_t>(gap));
      buffer_used_ += static_cast<size_t>(gap);
    } else {
      Flush();
    }
  }
  if (count > buffer_size_ - buffer_used_) Flush();
  if (buffer_used_ == 0 && gathered_.empty()) {
    // The zeros between the file's end and here go in the same write as
    // what follows them, so that a write cut short (a full disk) leaves the
    // zeros before it as writing every byte in order does.
    uint64_t gap = position_ > end_ ? position_ - end_ : 0;
    if (gap > kPageSize || gap + count > buffer_size_) gap = 0;
    buffer_start_ = position_ - gap;
    pending_file_end_ = end_;
    PlaceBuffer(buffer_start_, kWriteSkew);
    memset(data_, 0, static_cast<size_t>(gap));
    buffer_used_ = static_cast<size_t>(gap);
  }
  return data_ + buffer_used_;
}

void FileStream::CommitAppend(size_t count) {
  buffer_used_ += count;
  position_ += count;
  end_ = std::max(end_, position_);
}

void FileStream::WriteBuffer(const void* data, size_t count) {
  const char* in = static_cast<const char*>(data);
  while (count > 0) {
    size_t n = std::min(count, kBufferSize);
    memcpy(ReserveAppend(n), in, n);
    CommitAppend(n);
    in += n;
    count -= n;
  }
}

void FileStream::DiscardFrom(uint64_t end) {
  // Pieces gathered from a view go out first: they may fail on their own,
  // for an earlier block.
  if (!gathered_.empty()) FlushGathered();
  // Appends go to the tail, so nothing past a non-empty buffer's start has
  // reached the file yet.
  if (pending_ && buffer_used_ > 0 && end >= buffer_start_) {
    buffer_used_ = std::min<size_t>(buffer_used_,
                                    static_cast<size_t>(end - buffer_start_));
  } else {
    buffer_used_ = 0;
    if (NativeTruncate(file_, end) != 0)
      Raise(ErrorKind::EWriteError, kStreamWriteError);
  }
  end_ = end;
  position_ = end;
}

void FileStream::Rewind(uint64_t end) {
  gathered_.clear();
  gathered_bytes_ = 0;
  gathered_pieces_ = 0;
  buffer_used_ = 0;
  failed_block_by_block_ = false;
  if (NativeTruncate(file_, end) != 0) Raise(ErrorKind::EWriteError, kStreamWriteError);
  end_ = end;
  position_ = end;
}
