#include "platform/mapped_view.h"

#include <algorithm>
#include <utility>

ViewsInOrder::ViewsInOrder(const File& file, uint64_t window) : file_(file), window_(window) {}

ViewsInOrder::~ViewsInOrder() { Release(); }

uint64_t ViewsInOrder::HeldFrom(uint64_t offset) const {
  return held_.Holds(offset, 1) ? held_.end() - offset : 0;
}

uint64_t ViewsInOrder::NextFrom(uint64_t offset) const {
  if (ahead_.valid() && offset >= ahead_offset_ && offset < ahead_offset_ + window_)
    return ahead_offset_ + window_ - offset;
  return window_;
}

const char* ViewsInOrder::At(uint64_t offset, uint64_t count) {
  if (held_.Holds(offset, count)) return held_.data() + (offset - held_.offset());
  if (ahead_.valid()) {
    MappedView ahead = ahead_.get();
    if (ahead.Holds(offset, count)) {
      // What pointed into the view held has been written: it goes with the
      // next view mapped ahead.
      before_ = std::move(held_);
      held_ = std::move(ahead);
      MapAhead(offset, true);
      return held_.data() + (offset - held_.offset());
    }
  }
  before_ = MappedView();
  held_ = MappedView();
  uint64_t start = offset / kMappedViewAlignment * kMappedViewAlignment;
  held_ = MappedView(file_, start,
                     static_cast<size_t>(std::max(window_, offset - start + count)));
  if (held_.data() == nullptr) return nullptr;
  return held_.data() + (offset - start);
}

void ViewsInOrder::MapAhead(uint64_t position, bool streaming) {
  // Once half the view is used, or at once where the reader came into it
  // from the one before: a reader that leaves a view by a jump would not
  // use the next.
  if (held_.data() == nullptr || ahead_.valid() ||
      (!streaming && position < held_.offset() + (held_.end() - held_.offset()) / 2))
    return;
  if (held_.end() >= file_.Size()) return;
  // It starts a window's alignment before this one ends, so that what this
  // one cuts lies within it.
  uint64_t start =
      (held_.end() - kMappedViewAlignment) / kMappedViewAlignment * kMappedViewAlignment;
  size_t length = static_cast<size_t>(window_);
  const File& file = file_;
  try {
    ahead_ = std::async(std::launch::async,
                        [&file, start, length, before = std::move(before_)]() mutable {
                          before = MappedView();
                          return MappedView(file, start, length);
                        });
  } catch (...) {
    return;  // no thread or memory to be had: the next view is mapped when needed
  }
  ahead_offset_ = start;
}

void ViewsInOrder::Release() {
  if (ahead_.valid()) ahead_.get();
  before_ = MappedView();
  held_ = MappedView();
}
