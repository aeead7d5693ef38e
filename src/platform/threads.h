#ifndef FSDPACK_PLATFORM_THREADS_H_
#define FSDPACK_PLATFORM_THREADS_H_

#include <stddef.h>

// Threads started from now on get stacks of `size` bytes, where the system
// lets a program set that for every thread it starts. A thread's stack
// counts in a limit on the address space (ulimit -v) from its start, and the
// C library keeps an ended thread's stack for the next one: the system's
// usual 8 MiB took the room a run's buffers needed. Windows gives its
// threads 1 MiB already.
void UseThreadStacksOf(size_t size);

#endif  // FSDPACK_PLATFORM_THREADS_H_
