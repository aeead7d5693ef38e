#include "app/banner.h"
#include "app/console_flow.h"
#include "app/help_text.h"
#include "app/unscramble.h"
#include "archive/rebuild.h"
#include "platform/command_line.h"

// fsdpack with the plain strategy: the reference the tests and the
// benchmark hold the shipped tool against.
int main(int argc, char** argv) {
  ConsoleTool tool{"fsdpack", Unscramble(kBannerKey, StoredBanner()), "Give me a archive!",
                   PackHelp(kSlashHelpOption), RebuildArchive, true};
  return RunConsoleTool(argc, argv, tool, PlainStrategy());
}
