#include <sys/mman.h>

#include <utility>

#include "platform/mapped_view.h"

MappedView::MappedView(const File& file, uint64_t offset, size_t length) {
#if FSDPACK_HAVE_PWRITEV
  // Populated in one go: every page of it is written, and that is cheaper
  // than a fault per page inside the writes.
  int flags = MAP_SHARED;
#ifdef MAP_POPULATE
  flags |= MAP_POPULATE;
#endif
  void* view = mmap(nullptr, length, PROT_READ, flags, static_cast<int>(file.native()),
                    static_cast<off_t>(offset));
  if (view == MAP_FAILED) return;
  data_ = static_cast<const char*>(view);
  offset_ = offset;
  length_ = length;
#else
  // No gathered write to take a view: reads and writes do the work.
  (void)file, (void)offset, (void)length;
#endif
}

MappedView::~MappedView() {
  if (data_ != nullptr) munmap(const_cast<char*>(data_), length_);
}

MappedView::MappedView(MappedView&& other) noexcept { *this = std::move(other); }

MappedView& MappedView::operator=(MappedView&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) munmap(const_cast<char*>(data_), length_);
    data_ = std::exchange(other.data_, nullptr);
    offset_ = other.offset_;
    length_ = other.length_;
  }
  return *this;
}
