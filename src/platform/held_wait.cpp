/*
 * Retries a call that fails on a brief hold, with doubling pauses on a caller-given clock, until
 * it succeeds, fails some other way, or the wait runs out.
 */
#include "platform/held_wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

WaitClock SystemClock() {
  using std::chrono::milliseconds;
  return {[] {
            return static_cast<uint64_t>(std::chrono::duration_cast<milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
          },
          [](uint32_t ms) { std::this_thread::sleep_for(milliseconds(ms)); }};
}

int WaitOutHold(const std::function<int()>& attempt, const std::function<bool(int error)>& is_hold,
                const WaitClock& clock) {
  uint64_t start = clock.now_ms();
  int error = attempt();
  if (error == 0 || !is_hold(error)) return error;
  uint32_t pause = kFirstPauseMs;
  for (;;) {
    uint64_t waited = clock.now_ms() - start;
    if (waited >= kHoldWaitMs) return error;
    // With no time spent in attempts, the pauses run 1, 2, 4 ... 512 ms (1023 ms in all), then
    // 1024 is cut to the 977 left.
    clock.sleep_ms(static_cast<uint32_t>(std::min<uint64_t>(pause, kHoldWaitMs - waited)));
    pause *= 2;
    error = attempt();
    if (error == 0 || !is_hold(error)) return error;
  }
}
