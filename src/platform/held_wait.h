#ifndef FSDPACK_PLATFORM_HELD_WAIT_H_
#define FSDPACK_PLATFORM_HELD_WAIT_H_

#include <stdint.h>

#include <functional>

// Antivirus, search indexers and sync clients open a file the moment it is
// written or changed and hold it for a moment, without sharing. A call that
// meets such a hold is tried again for a while before its failure stands.

// Whether an open or a naming that failed with the system error `code` may
// have met such a hold. On Windows, a sharing or lock violation. Never on
// POSIX: nothing there holds a file but its advisory lock, which only our
// own tools take, and a second run on a held archive fails at once.
bool IsMomentaryHold(int code);

// The time a wait goes by: the system's clock and sleep, or a test's.
struct WaitClock {
  std::function<uint64_t()> now_ms;
  std::function<void(uint32_t ms)> sleep_ms;
};

// The system's clock and sleep.
WaitClock SystemClock();

// How long a hold is waited out in all, and the first pause; each pause
// after it is twice as long, the last one cut to the time left.
constexpr uint32_t kHoldWaitMs = 2000;
constexpr uint32_t kFirstPauseMs = 1;

// Calls `attempt` until it returns 0, or an error for which `is_hold` is
// false, or until kHoldWaitMs have gone by since the first call; returns
// what the last call returned.
int WaitOutHold(const std::function<int()>& attempt, const std::function<bool(int error)>& is_hold,
                const WaitClock& clock);

#endif  // FSDPACK_PLATFORM_HELD_WAIT_H_
