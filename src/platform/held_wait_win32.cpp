/*
 * Sharing and lock violations count as another program's brief hold.
 */
#include <windows.h>

#include "platform/held_wait.h"

bool IsMomentaryHold(int code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}
