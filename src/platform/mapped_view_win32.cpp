#include <utility>

#include "platform/mapped_view.h"

// No gathered write here to take a view: reads and writes do the work.
MappedView::MappedView(const File&, uint64_t, size_t) {}

MappedView::~MappedView() {}

MappedView::MappedView(MappedView&& other) noexcept { *this = std::move(other); }

MappedView& MappedView::operator=(MappedView&& other) noexcept {
  data_ = std::exchange(other.data_, nullptr);
  offset_ = other.offset_;
  length_ = other.length_;
  return *this;
}
