// RunInOrder: work on many threads, yet every finish and every failure in
// the order of a plain loop.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "util/ordered_work.h"

namespace {

constexpr size_t kDropped = ~size_t{0} - 1;

struct Outcome {
  std::vector<size_t> finished;
  std::string failure;  // what was thrown, "" when nothing
};

// Work fails at `fail_work`, finish at `fail_finish` (count: never).
Outcome RunAll(size_t count, unsigned threads, size_t fail_work, size_t fail_finish) {
  constexpr size_t kWindow = 4;
  std::vector<size_t> slot(kWindow, 0);
  std::atomic<size_t> running{0}, most_running{0};
  Outcome outcome;
  try {
    RunInOrder(
        count, threads, kWindow,
        [&](size_t k, unsigned) {
          size_t now = ++running;
          most_running = std::max<size_t>(most_running, now);
          std::this_thread::yield();
          --running;
          if (k == fail_work) throw std::runtime_error("work " + std::to_string(k));
          slot[k % kWindow] = k;
        },
        [&] { std::fill(slot.begin(), slot.end(), kDropped); },
        [&](size_t k) {
          EXPECT_EQ(slot[k % kWindow], k) << "slot overwritten before its finish";
          if (k == fail_finish) throw std::runtime_error("finish " + std::to_string(k));
          outcome.finished.push_back(k);
        });
  } catch (const std::runtime_error& error) {
    outcome.failure = error.what();
  }
  EXPECT_LE(most_running.load(), std::max(threads, 1u));
  return outcome;
}

std::vector<size_t> Upto(size_t end) {
  std::vector<size_t> ks;
  for (size_t k = 0; k < end; ++k) ks.push_back(k);
  return ks;
}

TEST(RunInOrder, FinishesAndFailsAsAPlainLoop) {
  constexpr size_t kNever = ~size_t{0};
  struct {
    size_t count, fail_work, fail_finish;
    size_t finished;
    const char* failure;
  } cases[] = {
      {0, kNever, kNever, 0, ""},         {1000, kNever, kNever, 1000, ""},
      {1000, 0, kNever, 0, "work 0"},     {1000, 517, kNever, 517, "work 517"},
      {1000, kNever, 3, 3, "finish 3"},   {1000, 999, kNever, 999, "work 999"},
      {1000, 700, 300, 300, "finish 300"}, {1000, 300, 700, 300, "work 300"},
  };
  for (unsigned threads : {1u, 2u, 4u}) {
    for (const auto& c : cases) {
      Outcome outcome = RunAll(c.count, threads, c.fail_work, c.fail_finish);
      EXPECT_EQ(outcome.finished, Upto(c.finished)) << threads << " threads, " << c.failure;
      EXPECT_EQ(outcome.failure, c.failure) << threads << " threads";
    }
  }
}

// Work done ahead fails where work in order would not: a file made ahead,
// or the name given to one, finds the disk filled by files made after it.
// The run drops what was made ahead and goes on in order from there, one k
// at a time.
TEST(RunInOrder, AFailureAheadIsTriedAgainInOrder) {
  constexpr size_t kCount = 1000, kWindow = 16, kFlaky = 517;
  struct Run {
    bool in_finish;  // the work of kFlaky fails the first time, or its finish
    unsigned threads;
  };
  for (Run run : {Run{false, 2}, Run{false, 4}, Run{true, 2}, Run{true, 4}}) {
    bool in_finish = run.in_finish;
    unsigned threads = run.threads;
    SCOPED_TRACE(in_finish ? "finish fails once" : "work fails once");
    std::atomic<int> finishes{0};
    std::vector<std::atomic<int>> calls(kCount);
    std::vector<size_t> slot(kWindow, 0);
    std::vector<size_t> finished;
    std::thread::id caller = std::this_thread::get_id();
    int drops = 0;
    bool after_in_order = true;
    RunInOrder(
        kCount, threads, kWindow,
        [&](size_t k, unsigned) {
          ++calls[k];
          if (!in_finish && k == kFlaky && calls[k] == 1) throw std::runtime_error("ahead");
          if (k > kFlaky && drops > 0 && std::this_thread::get_id() != caller)
            after_in_order = false;
          slot[k % kWindow] = k;
        },
        [&] {
          ++drops;
          std::fill(slot.begin(), slot.end(), kDropped);
        },
        [&](size_t k) {
          EXPECT_EQ(slot[k % kWindow], k);
          if (in_finish && k == kFlaky && finishes++ == 0) throw std::runtime_error("finish");
          finished.push_back(k);
        });
    EXPECT_EQ(finished, Upto(kCount)) << threads << " threads";
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(calls[kFlaky].load(), 2);
    EXPECT_TRUE(after_in_order) << "work after the failure ran ahead";
  }
}

}  // namespace
