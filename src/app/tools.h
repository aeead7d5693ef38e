#ifndef FSDPACK_APP_TOOLS_H_
#define FSDPACK_APP_TOOLS_H_

#include "app/console_flow.h"

// The two tools, as the flow they share runs them.
ConsoleTool PackTool();    // fsdpack: rebuilds an archive into "new"
ConsoleTool UnpackTool();  // fsdunpack: takes the entries of an archive out

#endif  // FSDPACK_APP_TOOLS_H_
