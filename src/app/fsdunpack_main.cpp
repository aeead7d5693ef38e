#include "app/banner.h"
#include "app/console_flow.h"
#include "app/help_text.h"
#include "archive/extract.h"
#include "platform/command_line.h"

// fsdunpack: takes every entry of an archive out under the name fsdpack
// reads it back from.
int main(int argc, char** argv) {
  ConsoleTool tool{"fsdunpack", kUnpackBanner, kUnpackUsage, UnpackHelp(kSlashHelpOption),
                   ExtractArchive, false};
  return RunConsoleTool(argc, argv, tool, FastStrategy());
}
