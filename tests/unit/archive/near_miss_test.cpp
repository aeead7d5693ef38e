// Files beside an archive that look meant as replacement files but are not.

#include <gtest/gtest.h>

#include "archive/near_miss.h"
#include "archive/table.h"

namespace {

// Entries 0 to 3 of data.fsd; entry 2 has no data.
std::vector<bool> Table() {
  return SlotsWithData({{0, 0x40, 0}, {1, 0x50, 0}, {3, 0x60, 0}, {2, 0, 0}});
}

TEST(FindNearMisses, NamesThatLookMeantAsReplacementFiles) {
  struct {
    const char* name;
    const char* meant;  // "": it is the right name
    const char* entry_note;
    bool meant_went_in = false;  // the entry's own file went in instead
  } misses[] = {
      {"data_3.msg.z", "data_03.msg.z", ""},
      {"data_1.msg.z", "data_01.msg.z", "", true},
      {"data_003.msg.z", "data_03.msg.z", ""},
      {"data_0a.msg.z", "data_0A.msg.z", "entry 0A is not in the table"},
      {"data_03.MSG.Z", "data_03.msg.z", ""},
      {"DATA_03.msg.z", "data_03.msg.z", ""},
      {"data.fsd_03.msg.z", "data_03.msg.z", ""},
      {"data_02.msg.z", "", "entry 02 has no data"},
      {"data_10.msg.z", "", "entry 10 is not in the table"},
      {"data_2.msg.z", "data_02.msg.z", "entry 02 has no data"},
  };
  std::vector<std::string> names = {"data.fsd", "data_00.msg.z", "readme.txt", "data_01.msg.z",
                                     "data_.msg.z", "data_0G.msg.z", "data_123456789.msg.z",
                                     "data_03.msg.z.bak", "other_03.msg.z", "data_03.msg"};
  for (const auto& miss : misses) names.push_back(miss.name);
  // Entries 0 and 1 went in under their right names; another case of one
  // of those is the same file where names ignore case, and is not told.
  names.push_back("DATA_01.MSG.Z");
  std::vector<NearMiss> found = FindNearMisses("data.fsd", names, Table(), {0, 1});
  ASSERT_EQ(found.size(), std::size(misses));
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].name, misses[i].name);
    EXPECT_EQ(found[i].meant, misses[i].meant) << misses[i].name;
    EXPECT_EQ(found[i].entry_note, misses[i].entry_note) << misses[i].name;
    EXPECT_EQ(found[i].meant_went_in, misses[i].meant_went_in) << misses[i].name;
  }
}

TEST(FindNearMisses, OnlyWhereTheNamesCanBeTold) {
  // The right name of an entry with data that did not go in (it came after
  // the listing): nothing to tell. A name with two ".fsd", or none: no
  // replacement names to measure against.
  EXPECT_TRUE(FindNearMisses("data.fsd", {"data_03.msg.z"}, Table(), {}).empty());
  EXPECT_TRUE(FindNearMisses("a.fsd.fsd", {"a_3.msg.z"}, Table(), {}).empty());
  EXPECT_TRUE(FindNearMisses("DATA.FSD", {"DATA_3.msg.z"}, Table(), {}).empty());
  EXPECT_TRUE(FindNearMisses("x.fsd/data.fsd", {"data_3.msg.z"}, Table(), {}).empty());
  // The folder is no part of the names that lie in it.
  std::vector<NearMiss> below = FindNearMisses("pack/data.fsd", {"data_3.msg.z"}, Table(), {});
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].meant, "data_03.msg.z");
  // What follows ".fsd" in the archive's name follows the suffix too.
  std::vector<NearMiss> tail = FindNearMisses("data.fsd.bak", {"data_3.msg.z.bak"}, Table(), {});
  ASSERT_EQ(tail.size(), 1u);
  EXPECT_EQ(tail[0].meant, "data_03.msg.z.bak");
}

}  // namespace
