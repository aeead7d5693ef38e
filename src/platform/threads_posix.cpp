/*
 * Sets the default stack size for threads started later, where the build has
 * pthread_setattr_default_np; otherwise does nothing.
 */
#include <pthread.h>

#include "platform/threads.h"

void UseThreadStacksOf(size_t size) {
#if FSDPACK_HAVE_PTHREAD_SETATTR_DEFAULT_NP
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return;
  pthread_attr_setstacksize(&attributes, size);
  pthread_setattr_default_np(&attributes);
  pthread_attr_destroy(&attributes);
#else
  (void)size;
#endif
}
