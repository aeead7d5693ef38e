#include "app/banner.h"
#include "app/console_flow.h"
#include "app/help_text.h"
#include "archive/extract.h"
#include "platform/command_line.h"

// fsdunpack with the plain strategy: the reference the tests and the
// benchmark hold the shipped tool against.
int main(int argc, char** argv) {
  ConsoleTool tool{"fsdunpack", kUnpackBanner, kUnpackUsage, UnpackHelp(kSlashHelpOption),
                   ExtractArchive, false};
  return RunConsoleTool(argc, argv, tool, PlainStrategy());
}
