#include "platform/held_wait.h"

// Nothing holds a file here but its advisory lock, which only the tools
// themselves take: a second run on a held archive fails at once.
bool IsMomentaryHold(int) { return false; }
