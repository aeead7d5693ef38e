#include "archive/read_ahead.h"

#include <utility>

#include "platform/file_stream.h"

namespace {

// Files up to this size are held in memory until their entry is placed.
constexpr uint64_t kReadAheadLimit = 64 << 10;

void FindAndRead(const ReplacementLookup& lookup, uint32_t Index, FoundReplacement* found) {
  found->kind = FoundReplacement::Kind::kNone;
  found->failure = nullptr;
  if (!MayHaveReplacement(lookup, Index)) return;
  switch (ReadSmallFile(ReplacementName(lookup.path, Index), kReadAheadLimit, &found->data)) {
    case SmallFile::kNone: return;
    case SmallFile::kWhole: found->kind = FoundReplacement::Kind::kData; return;
    case SmallFile::kTooLarge: found->kind = FoundReplacement::Kind::kOpenHere; return;
  }
}

}  // namespace

ReplacementReadAhead::ReplacementReadAhead(const ReplacementLookup& lookup,
                                           std::vector<uint32_t> indexes, unsigned threads)
    : lookup_(lookup), indexes_(std::move(indexes)), found_(kWindow) {
  work_ = std::make_unique<OrderedWork>(indexes_.size(), threads, kWindow,
                                        [this](size_t k, unsigned) {
                                          FindAndRead(lookup_, indexes_[k], &found_[k % kWindow]);
                                        });
}

const FoundReplacement& ReplacementReadAhead::Found(size_t k) {
  FoundReplacement& found = found_[k % kWindow];
  if (k != current_) {
    current_ = k;
    if (std::exception_ptr failure = work_->TakeFailure(k)) {
      found.kind = FoundReplacement::Kind::kFailed;
      found.failure = failure;
    }
  }
  return found;
}
