// The wait for a file another program holds for a moment, on a clock that
// only pretends to pass.

#include <gtest/gtest.h>

#include <vector>

#include "platform/held_wait.h"

namespace {

constexpr int kHeld = 32;
constexpr int kOther = 5;

bool IsHeld(int error) { return error == kHeld; }

struct Row {
  const char* name;
  std::vector<int> results;    // what the attempts return, in turn; then kHeld
  int expected;                // what the wait returns
  size_t attempts;             // how many calls it made
  std::vector<uint32_t> pauses;  // the sleeps between them
};

TEST(WaitOutHold, RetriesOnlyAHoldAndOnlyForAWhile) {
  // 1 + 2 + ... + 1024 would pass 2000: the last pause is what is left.
  std::vector<uint32_t> all_pauses = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 977};
  const Row rows[] = {
      {"success_at_once", {0}, 0, 1, {}},
      {"another_error_at_once", {kOther}, kOther, 1, {}},
      {"success_after_three_holds", {kHeld, kHeld, kHeld, 0}, 0, 4, {1, 2, 4}},
      {"another_error_after_a_hold", {kHeld, kOther}, kOther, 2, {1}},
      {"hold_outlasts_the_wait", {}, kHeld, all_pauses.size() + 1, all_pauses},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint64_t now = 1000;
    std::vector<uint32_t> pauses;
    WaitClock clock{[&] { return now; },
                    [&](uint32_t ms) {
                      pauses.push_back(ms);
                      now += ms;
                    }};
    size_t calls = 0;
    int result = WaitOutHold(
        [&] {
          int error = calls < row.results.size() ? row.results[calls] : kHeld;
          ++calls;
          return error;
        },
        IsHeld, clock);
    EXPECT_EQ(result, row.expected);
    EXPECT_EQ(calls, row.attempts);
    EXPECT_EQ(pauses, row.pauses);
    EXPECT_LE(now - 1000, kHoldWaitMs);
  }
}

// Time spent in the attempts counts too: a slow open does not stretch the
// wait past its limit.
TEST(WaitOutHold, SlowAttemptsCountAgainstTheLimit) {
  uint64_t now = 0;
  size_t calls = 0;
  WaitClock clock{[&] { return now; }, [&](uint32_t ms) { now += ms; }};
  int result = WaitOutHold(
      [&] {
        ++calls;
        now += 700;
        return kHeld;
      },
      IsHeld, clock);
  EXPECT_EQ(result, kHeld);
  EXPECT_EQ(calls, 3u);  // from 0, 701 and 1403; at 2103 the time is up
}

}  // namespace
