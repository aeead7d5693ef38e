#include "app/banner.h"
#include "app/console_flow.h"
#include "app/help_text.h"
#include "app/unscramble.h"
#include "archive/rebuild.h"
#include "platform/command_line.h"

// fsdpack: rebuilds an archive into "new", with replacement files in place
// of the entries they stand for.
int main(int argc, char** argv) {
  ConsoleTool tool{"fsdpack", Unscramble(kBannerKey, StoredBanner()), "Give me a archive!",
                   PackHelp(kSlashHelpOption), RebuildArchive, true};
  return RunConsoleTool(argc, argv, tool, FastStrategy());
}
