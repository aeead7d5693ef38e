// Where the new archive goes, by the text of the archive's path alone.

#include <gtest/gtest.h>

#include "archive/rebuild.h"

namespace {

struct NewPathCase {
  const char* path;
  const char* new_path;
  bool makes_folder;
};

void CheckNewPaths(const std::vector<NewPathCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(NewArchivePath(c.path), c.new_path) << c.path;
    EXPECT_EQ(NeedsNewFolderBeside(c.path), c.makes_folder) << c.path;
  }
}

#ifdef _WIN32
TEST(NewArchivePath, InsideTheCurrentFolderOrBesideTheArchive) {
  CheckNewPaths({
      // Inside the current folder: "new" there, the path as typed.
      {"data.fsd", "new\\data.fsd", false},
      {"pack\\data.fsd", "new\\pack\\data.fsd", false},
      {"pack/data.fsd", "new\\pack/data.fsd", false},
      {".\\data.fsd", "new\\.\\data.fsd", false},
      {"..data.fsd", "new\\..data.fsd", false},
      {"pack..\\data.fsd", "new\\pack..\\data.fsd", false},
      // Anchored elsewhere: "new" beside the archive.
      {"Z:\\games\\data.fsd", "Z:\\games\\new\\data.fsd", true},
      {"c:/games/data.fsd", "c:/games/new\\data.fsd", true},
      {"C:data.fsd", "C:new\\data.fsd", true},
      {"C:pack\\data.fsd", "C:pack\\new\\data.fsd", true},
      {"\\games\\data.fsd", "\\games\\new\\data.fsd", true},
      {"/games/data.fsd", "/games/new\\data.fsd", true},
      {"\\\\server\\share\\data.fsd", "\\\\server\\share\\new\\data.fsd", true},
      {"\\\\?\\C:\\games\\data.fsd", "\\\\?\\C:\\games\\new\\data.fsd", true},
      // Climbing: the folder is the archive's, wherever that is.
      {"..\\data.fsd", "..\\new\\data.fsd", true},
      {"pack\\..\\..\\data.fsd", "pack\\..\\..\\new\\data.fsd", true},
      {"sub/../data.fsd", "sub/../new\\data.fsd", true},
      {"sub\\.. \\data.fsd", "sub\\.. \\new\\data.fsd", true},
      {"sub\\...\\data.fsd", "sub\\...\\new\\data.fsd", true},
  });
}
#else
TEST(NewArchivePath, InsideTheCurrentFolderOrBesideTheArchive) {
  CheckNewPaths({
      {"data.fsd", "new/data.fsd", false},
      {"pack/data.fsd", "new/pack/data.fsd", false},
      {"./data.fsd", "new/./data.fsd", false},
      {"..data.fsd", "new/..data.fsd", false},
      {"pack../data.fsd", "new/pack../data.fsd", false},
      {"...", "new/...", false},
      // A backslash is part of a name here, and so is a colon.
      {"..\\data.fsd", "new/..\\data.fsd", false},
      {"C:data.fsd", "new/C:data.fsd", false},
      {"/games/data.fsd", "/games/new/data.fsd", true},
      {"//games//data.fsd", "//games//new/data.fsd", true},
      {"/data.fsd", "/new/data.fsd", true},
      {"../data.fsd", "../new/data.fsd", true},
      {"pack/../../data.fsd", "pack/../../new/data.fsd", true},
      {"sub/../data.fsd", "sub/../new/data.fsd", true},
      {"pack/..", "pack/new/..", true},
  });
}
#endif

}  // namespace
