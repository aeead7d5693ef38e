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

// Starts removing `name` on those signals: a slot to hand StopRemovingOnSignal.
size_t RemoveOnSignal(const std::string& name);
// The name is no longer removed: it is gone, or has become a file's own.
void StopRemovingOnSignal(size_t slot);

#endif  // FSDPACK_PLATFORM_REMOVED_ON_SIGNAL_POSIX_H_
