#ifndef FSDPACK_PLATFORM_MAPPED_VIEW_H_
#define FSDPACK_PLATFORM_MAPPED_VIEW_H_

#include <stddef.h>
#include <stdint.h>

#include <future>

#include "platform/file.h"

// Views of a file for the system's writes to copy from (File::WriteGathered):
// the bytes pass through this process's address space only, never through
// a copy of its own. The process never reads a view itself, so a file cut
// short meanwhile makes those writes fail rather than the process.

// Where a view may start: a multiple of this.
constexpr uint64_t kMappedViewAlignment = 1 << 16;

// One view of `length` bytes from `offset`, unmapped when it goes. Not
// there (data() null) where the system cannot map the file, or cannot
// write from a mapping.
class MappedView {
 public:
  MappedView() = default;
  // `offset`: a multiple of kMappedViewAlignment.
  MappedView(const File& file, uint64_t offset, size_t length);
  ~MappedView();
  MappedView(MappedView&& other) noexcept;
  MappedView& operator=(MappedView&& other) noexcept;
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

  const char* data() const { return data_; }
  uint64_t offset() const { return offset_; }
  uint64_t end() const { return offset_ + length_; }
  bool Holds(uint64_t offset, uint64_t count) const {
    return data_ != nullptr && offset >= offset_ && offset + count <= end();
  }

 private:
  const char* data_ = nullptr;
  uint64_t offset_ = 0;
  size_t length_ = 0;
};

// Views of one file for a reader that moves through it in order, a window
// at a time. The next window is mapped on another thread while the one
// before is written from, and the view before that is unmapped there too:
// setting up and tearing down a view's pages stays off the thread that
// writes. At most three views are mapped at once: the one before, the one
// held, the one ahead.
class ViewsInOrder {
 public:
  ViewsInOrder(const File& file, uint64_t window);
  ~ViewsInOrder();
  ViewsInOrder(const ViewsInOrder&) = delete;
  ViewsInOrder& operator=(const ViewsInOrder&) = delete;

  // How many bytes from `offset` on the view held has; 0 where it holds
  // none of them.
  uint64_t HeldFrom(uint64_t offset) const;
  // How many the view that comes next has from `offset` on: the one mapped
  // ahead where it holds `offset`, else a new window.
  uint64_t NextFrom(uint64_t offset) const;
  bool Holds(uint64_t offset, uint64_t count) const { return held_.Holds(offset, count); }

  // `count` bytes at `offset`: in the view held, else in the one mapped
  // ahead, which then is held, the one held so far going once the next one
  // is mapped; else in a new window. Null where the system cannot map the
  // file. Pointers into a view stay good until a call of At() that leaves it
  // for another, or the end.
  const char* At(uint64_t offset, uint64_t count);

  // Maps the window after the view held on another thread, once the reader
  // at `position` is halfway through it; at once with `streaming` (the
  // reader came into it from the one before). Without a thread to be had,
  // the next view is mapped when it is needed.
  void MapAhead(uint64_t position, bool streaming);

  // Unmaps every view, once nothing points into them any more.
  void Release();

 private:
  const File& file_;
  uint64_t window_;
  MappedView held_;
  MappedView before_;  // the one held before: unmapped with the next mapped ahead
  std::future<MappedView> ahead_;
  uint64_t ahead_offset_ = 0;
};

#endif  // FSDPACK_PLATFORM_MAPPED_VIEW_H_
