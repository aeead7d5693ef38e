// Full paths folded by their text alone.

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace {

// Each case joins a working directory and a path, drops empty and "." parts, and lets ".." remove
// the part before it. At the root ".." stays put, so "/" plus "../../a.fsd" gives "/a.fsd".
TEST(LexicalFullPath, FoldsWithoutTouchingTheDisk) {
  struct {
    const char* cwd;
    const char* path;
    const char* full;
  } cases[] = {
      {"/work", "a.fsd", "/work/a.fsd"},
      {"/work", "new/a.fsd", "/work/new/a.fsd"},
      {"/work", "new//tmp/a.fsd", "/work/new/tmp/a.fsd"},
      {"/work/x", "../pack/./data.fsd", "/work/pack/data.fsd"},
      {"/work", "/abs/../a.fsd", "/a.fsd"},
      {"/", "../../a.fsd", "/a.fsd"},
      {"/work", "new/dir/", "/work/new/dir/"},
      {"/work", ".", "/work"},
      {"/work", "link/../a", "/work/a"},  // lexical: the link is not followed
  };
  // A trailing slash survives the folding, as in "new/dir/". An absolute path ignores the working
  // directory.
  for (const auto& c : cases)
    EXPECT_EQ(LexicalFullPath(c.cwd, c.path), c.full) << c.cwd << " + " << c.path;
}

}  // namespace
