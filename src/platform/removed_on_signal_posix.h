#ifndef FSDPACK_PLATFORM_REMOVED_ON_SIGNAL_POSIX_H_
#define FSDPACK_PLATFORM_REMOVED_ON_SIGNAL_POSIX_H_

#include <stddef.h>

#include <string>

// Temporary names that must not outlive the process: should it be ended by
// SIGINT (Ctrl-C), SIGTERM or SIGHUP (its terminal closed), they are removed
// before it ends as the signal would have ended it. A signal that was
// ignored when the process started (nohup) stays ignored. SIGKILL cannot be
// caught: that is why a file is made unnamed wherever the system can.
//
// Safe from every thread. At most this many names are held at once; one
// past them is not removed on a signal.
constexpr size_t kRemovedOnSignalCapacity = 4096;

// A temporary name on its way to being made, from before the call that
// makes it until that call has returned: a signal that comes meanwhile
// waits for it (a moment at most), so that the name is made before it is
// removed. Where a signal has come already, the process is ending, and this
// thread waits for that rather than make anything more.
class MakingTemporaryName {
 public:
  explicit MakingTemporaryName(const std::string& name);
  // The call has returned: a name made is removed on a signal from now on,
  // until StopRemovingOnSignal(slot()).
  ~MakingTemporaryName();
  MakingTemporaryName(const MakingTemporaryName&) = delete;
  MakingTemporaryName& operator=(const MakingTemporaryName&) = delete;

  size_t slot() const { return slot_; }

 private:
  size_t slot_;
};

// The name is no longer removed: it is gone, or has become a file's own.
void StopRemovingOnSignal(size_t slot);

#endif  // FSDPACK_PLATFORM_REMOVED_ON_SIGNAL_POSIX_H_
