#include "app/console_flow.h"
#include "app/tools.h"

// fsdunpack with the plain strategy: the reference the tests and the
// benchmark hold the shipped tool against.
int main(int argc, char** argv) {
  return RunConsoleTool(argc, argv, UnpackTool(), PlainStrategy());
}
