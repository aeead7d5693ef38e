#include "platform/threads.h"

// The system's own stacks: 1 MiB, set in the executable.
void UseThreadStacksOf(size_t) {}
