// NewFile on real directories, both ways a file gets its name: unnamed and
// linked into place, or through a temporary name (on Windows: linked
// through its handle, or copied and renamed where there are no hard links).

#include <gtest/gtest.h>

#include <string.h>

#include <iostream>

#include "platform/failure.h"
#include "platform/new_file.h"
#include "support/failure_of.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const char kPrefix[] = ".test-";

std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class NewFileTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { UseTemporaryNamesForNewFiles(GetParam()); }
  void TearDown() override { UseTemporaryNamesForNewFiles(false); }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  ScratchDir dir_;
};

// The first file of a run may find out how files get their names here, so
// two are made.
TEST_P(NewFileTest, AppearsCompleteUnderItsName) {
  for (const char* name : {"out", "out2"}) {
    NewFile file(Path(name), kPrefix);
    file.Write("hello ", 6);
    file.Write(name, strlen(name));
    EXPECT_FALSE(fs::exists(dir_ / name)) << "named before Commit";
    EXPECT_TRUE(file.Commit());
  }
  EXPECT_EQ(ReadBytes(dir_ / "out"), "hello out");
  EXPECT_EQ(ReadBytes(dir_ / "out2"), "hello out2");
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"out", "out2"}));
}

TEST_P(NewFileTest, NeverReplacesWhatHasTheName) {
  WriteBytes(dir_ / "file", "theirs");
  fs::create_directory(dir_ / "dir");
  for (const char* name : {"file", "dir"}) {
    NewFile file(Path(name), kPrefix);
    file.Write("mine", 4);
    EXPECT_FALSE(file.Commit()) << name;
  }
  EXPECT_EQ(ReadBytes(dir_ / "file"), "theirs");
  EXPECT_TRUE(fs::is_directory(dir_ / "dir"));
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"dir", "file"}));
}

// Someone else makes the name between the writing and the naming: theirs
// stays, whatever it is, and nothing of ours remains. The test that the
// name is free must be the naming itself.
TEST_P(NewFileTest, NeverReplacesANameMadeMeanwhile) {
  struct Maker {
    const char* name;
    void (*make)(const fs::path& path);
  };
  const Maker makers[] = {
      {"file", [](const fs::path& path) { WriteBytes(path, "theirs"); }},
      {"dangling_link",
       [](const fs::path& path) {
         std::error_code error;
         fs::create_symlink("nowhere", path, error);
       }},
      {"directory", [](const fs::path& path) { fs::create_directory(path); }},
  };
  for (const Maker& maker : makers) {
    SCOPED_TRACE(maker.name);
    ScratchDir dir;
    {
      NewFile file((dir / "out").string(), kPrefix);
      file.Write("mine", 4);
      maker.make(dir / "out");
      if (!fs::exists(fs::symlink_status(dir / "out"))) {
        // Wine cannot make a link from inside; the host's test does.
        std::cout << "skipped: " << maker.name << " cannot be made here\n";
        continue;
      }
      EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out"});
    fs::file_status status = fs::symlink_status(dir / "out");
    if (fs::is_symlink(status))
      EXPECT_EQ(fs::read_symlink(dir / "out"), fs::path("nowhere"));
    else if (fs::is_regular_file(status))
      EXPECT_EQ(ReadBytes(dir / "out"), "theirs");
    else
      EXPECT_TRUE(fs::is_directory(status));
  }
}

TEST_P(NewFileTest, DroppedWithoutCommitLeavesNothing) {
  {
    NewFile file(Path("out"), kPrefix);
    file.Write("partial", 7);
  }
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{});
}

TEST_P(NewFileTest, MissingDirectoryFailsToCreate) {
  std::string path = (dir_ / "missing" / "out").string();
  Failure failure = FailureOf([&] { NewFile file(path, kPrefix); });
  EXPECT_EQ(failure.kind, ErrorKind::EFCreateError);
  EXPECT_EQ(failure.message,
            "Cannot create file \"" + path + "\". " + TextOf(SystemError::kPathNotFound));
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{});
}

// Committed over a name, the new file takes the name itself: what had it
// is replaced, and what a link there led to stays as it was.
TEST_P(NewFileTest, ReplacingTakesTheNameNeverWritingThroughIt) {
  struct Holder {
    const char* name;
    void (*make)(const fs::path& dir);
    const char* kept;  // a file that must keep its bytes; null: none
  };
  const Holder holders[] = {
      {"nothing", [](const fs::path&) {}, nullptr},
      {"file", [](const fs::path& dir) { WriteBytes(dir / "out", "earlier"); }, nullptr},
      {"hard_link",
       [](const fs::path& dir) {
         WriteBytes(dir / "theirs", "theirs");
         fs::create_hard_link(dir / "theirs", dir / "out");
       },
       "theirs"},
      {"symbolic_link",
       [](const fs::path& dir) {
         WriteBytes(dir / "theirs", "theirs");
         std::error_code error;
         fs::create_symlink("theirs", dir / "out", error);
       },
       "theirs"},
      {"dangling_link",
       [](const fs::path& dir) {
         std::error_code error;
         fs::create_symlink("nowhere", dir / "out", error);
       },
       nullptr},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    ScratchDir dir;
    holder.make(dir.path());
    {
      NewFile file((dir / "out").string(), kPrefix);
      file.Write("mine", 4);
      file.CommitReplacing();
    }
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir / "out")));
    EXPECT_EQ(ReadBytes(dir / "out"), "mine");
    if (holder.kept != nullptr) {
      EXPECT_EQ(ReadBytes(dir / holder.kept), "theirs");
    }
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    std::vector<std::string> expected = {"out"};
    if (holder.kept != nullptr) expected.push_back(holder.kept);
    EXPECT_EQ(Names(dir.path()), expected);
  }
}

// A directory of that name fails the naming: it stays, and nothing of the
// new file remains.
TEST_P(NewFileTest, ReplacingADirectoryFails) {
  fs::create_directory(dir_ / "out");
  WriteBytes(dir_ / "out/inside", "kept");
  {
    NewFile file(Path("out"), kPrefix);
    file.Write("mine", 4);
    Failure failure = FailureOf([&] { file.CommitReplacing(); });
    EXPECT_EQ(failure.kind, ErrorKind::EFCreateError);
  }
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"out"});
  EXPECT_EQ(ReadBytes(dir_ / "out/inside"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "TemporaryName" : "Unnamed";
                         });

}  // namespace
