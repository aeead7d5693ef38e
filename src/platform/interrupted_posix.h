#ifndef FSDPACK_PLATFORM_INTERRUPTED_POSIX_H_
#define FSDPACK_PLATFORM_INTERRUPTED_POSIX_H_

#include <errno.h>

// Calls `call` again for as long as a signal interrupts it (it fails with
// EINTR); returns what the last call returned.
template <typename Call>
auto RetryInterrupted(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

#endif  // FSDPACK_PLATFORM_INTERRUPTED_POSIX_H_
