#include "app/banner.h"
#include "app/console_flow.h"
#include "app/unscramble.h"
#include "archive/rebuild.h"

// fsdpack with the plain strategy: the reference the tests and the
// benchmark hold the shipped tool against.
int main(int argc, char** argv) {
  return RunConsoleTool(argc, argv, Unscramble(kBannerKey, StoredBanner()),
                        "Give me a archive!", RebuildArchive, PlainStrategy());
}
