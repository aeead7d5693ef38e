// Where blocks start in the new archive.

#include <gtest/gtest.h>

#include "archive/placement.h"
#include "support/failure_of.h"

namespace {

// BlockStart rounds a position up to the next multiple of 16: 0x18 becomes 0x20, and 0x10 stays
// 0x10.
TEST(BlockStart, AlignsToSixteenWithinThirtyTwoBits) {
  struct {
    uint64_t position;
    uint64_t start;
  } fits[] = {{0x10, 0x10}, {0x18, 0x20}, {0x21, 0x30}, {0xFFFFFFF0, 0xFFFFFFF0}};
  for (const auto& c : fits) EXPECT_EQ(BlockStart(c.position), c.start);
  // 0xFFFFFFF1 would round up to 0x100000000, which is past 32 bits, so it fails as a range error
  // just as larger positions do.
  for (uint64_t beyond : {uint64_t{0xFFFFFFF1}, uint64_t{1} << 32, uint64_t{5} << 32}) {
    Failure failure = FailureOf([&] { BlockStart(beyond); });
    EXPECT_EQ(failure.kind, ErrorKind::ERangeError) << beyond;
    EXPECT_EQ(failure.message, "Range check error");
  }
}

}  // namespace
