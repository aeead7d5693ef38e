#include "app/console_flow.h"
#include "app/tools.h"

// fsdpack: rebuilds an archive into "new", with replacement files in place
// of the entries they stand for.
int main(int argc, char** argv) { return RunConsoleTool(argc, argv, PackTool(), FastStrategy()); }
