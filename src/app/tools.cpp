#include "app/tools.h"

#include "app/banner.h"
#include "app/help_text.h"
#include "app/unscramble.h"
#include "archive/extract.h"
#include "archive/rebuild.h"
#include "platform/command_line.h"

namespace {

// A rebuild takes every entry: --entries goes only with a listing or a dry
// run, which the flow runs itself.
void Rebuild(const std::string& Path, const Strategy& strategy, const EntrySelection&,
             PassEvents* events) {
  RebuildArchive(Path, strategy, events);
}

}  // namespace

ConsoleTool PackTool() {
  return {"fsdpack", Unscramble(kBannerKey, StoredBanner()), "Give me a archive!",
          PackHelp(kSlashHelpOption), Rebuild, true};
}

ConsoleTool UnpackTool() {
  return {"fsdunpack", kUnpackBanner, kUnpackUsage, UnpackHelp(kSlashHelpOption),
          ExtractArchive, false};
}
