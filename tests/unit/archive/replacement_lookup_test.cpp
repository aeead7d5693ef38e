// The replacement lookup: one listing answers as testing every name would.

#include <gtest/gtest.h>

#include "archive/replacement_lookup.h"
#include "archive/hex.h"
#include "archive/refusals.h"
#include "platform/failure.h"
#include "support/failure_of.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The listing must find exactly what testing every name finds.
TEST(ReplacementLookup, AnswersAsTestingEveryNameWould) {
  ScratchDir dir;
  WriteBytes(dir / "pack/data.fsd", "archive");
  WriteBytes(dir / "pack/data_00.msg.z", "file");
  WriteBytes(dir / "pack/data_0A.msg.z", "file");
  WriteBytes(dir / "pack/DATA_01.msg.z", "other case");
  WriteBytes(dir / "pack/data_0b.msg.z", "lower-case digits");
  WriteBytes(dir / "pack/data_100.msg.z", "three digits");
  WriteBytes(dir / "pack/data_0100.msg.z", "four digits, not a name");
  fs::create_directories(dir / "pack/data_02.msg.z");
  WriteBytes(dir / "x.fsd/y_03.msg.z", "wrong directory");
  WriteBytes(dir / "x_03.msg.z/y_03.msg.z", "directory part replaced");
  WriteBytes(dir / "DATA.FSD", "upper-case archive");
  WriteBytes(dir / "two.fsd.fsd", "two patterns");
  WriteBytes(dir / "two_07.msg.z_07.msg.z", "two indexes");
  WriteBytes(dir / "tail.fsd.bak", "text after the pattern");
  WriteBytes(dir / "tail_08.msg.z.bak", "replacement");
  WriteBytes(dir / "tail_09.msg.z", "no tail, not a name");
  std::error_code no_links;
  fs::create_symlink("data_00.msg.z", dir / "pack/data_04.msg.z", no_links);
  fs::create_symlink("data_02.msg.z", dir / "pack/data_05.msg.z", no_links);
  fs::create_symlink("missing", dir / "pack/data_06.msg.z", no_links);

  std::string base = dir.path().string() + kPathSeparator;
  const std::string paths[] = {base + "pack/data.fsd",    base + "x.fsd/y.fsd",
                               base + "DATA.FSD",         base + "missing/data.fsd",
                               base + "two.fsd.fsd",      base + "tail.fsd.bak"};
  for (bool listed : {true, false}) {
    for (const std::string& path : paths) {
      ReplacementLookup lookup = PrepareReplacementLookup(path, listed, 0x110);
      for (uint32_t index = 0; index < 0x110; ++index) {
        std::string name = ReplacementName(path, index);
        EXPECT_EQ(FindReplacement(lookup, index), FileExists(name) ? name : "")
            << path << " " << index << (listed ? " listed" : " name by name");
      }
    }
  }
  EXPECT_TRUE(PrepareReplacementLookup(paths[0], true, 0x110).listed);
  EXPECT_TRUE(PrepareReplacementLookup(paths[5], true, 0x110).listed);
  EXPECT_FALSE(PrepareReplacementLookup(paths[1], true, 0x110).listed);
  EXPECT_FALSE(PrepareReplacementLookup(paths[0], false, 0x110).listed);
}

// Where nearly every entry has a file, the names are tested one by one,
// and the directory is listed only where the names that may be links are
// wanted: to tell the new archive's name from every replacement file. A link
// to it among them is found all the same.
TEST(ReplacementLookup, ListsOnlyWhereTheListingPays) {
  ScratchDir dir;
  WriteBytes(dir / "data.fsd", "archive");
  WriteBytes(dir / "new/data.fsd", "the new archive of an earlier run");
  for (uint32_t index = 0; index < 200; ++index)
    if (index % 10 != 3) WriteBytes(dir / ("data_" + FormatHex(index, 2) + ".msg.z"), "file");
  fs::create_directories(dir / "data_17.msg.z");  // no file there
  std::string path = dir.path().string() + kPathSeparator + "data.fsd";
  std::string created = dir.path().string() + kPathSeparator + "new" + kPathSeparator + "data.fsd";

  ReplacementLookup dense = PrepareReplacementLookup(path, true, 200);
  EXPECT_FALSE(dense.listed);
  for (uint32_t index = 0; index < 210; ++index) {
    std::string name = ReplacementName(path, index);
    EXPECT_EQ(FindReplacement(dense, index), FileExists(name) ? name : "") << index;
    EXPECT_EQ(ReplacementNameTaken(dense, index), NameExists(name)) << index;
  }
  // Beyond the first 20 entries most have no file: listed at once.
  EXPECT_TRUE(PrepareReplacementLookup(path, true, 2000).listed);
  NameFacts facts = FactsOfName(created);
  ASSERT_TRUE(NewArchiveNameMayReachInputs(facts));
  EXPECT_TRUE(PrepareReplacementLookup(path, true, 200, true).listed);
  RefuseNewArchiveName(created, facts, IdentityOfName(path), dense, 200);

  std::error_code no_links;
  fs::remove(dir / "data_AB.msg.z");
  fs::create_symlink(dir / "new/data.fsd", dir / "data_AB.msg.z", no_links);
  if (no_links) return;  // a system without links for this user
  for (uint32_t count : {200u, 2000u}) {
    for (bool links_wanted : {false, true}) {
      ReplacementLookup lookup = PrepareReplacementLookup(path, true, count, links_wanted);
      Failure failure = FailureOf(
          [&] { RefuseNewArchiveName(created, facts, IdentityOfName(path), lookup, count); });
      EXPECT_EQ(failure.kind, ErrorKind::EFCreateError) << count << " " << links_wanted;
    }
  }
}

}  // namespace
