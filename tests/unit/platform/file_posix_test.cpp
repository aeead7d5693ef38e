// File where only a POSIX system lets a test stage it: links, FIFOs and
// devices, two names of one file read on two threads.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "platform/file.h"
#include "support/failure_of.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// A path through a symbolic link reaches a file that other paths reach too,
// whatever its link count.
TEST(FileNames, ALinkOnTheWayMeansOtherNames) {
  ScratchDir dir;
  WriteBytes(dir / "real/file", "data");
  std::filesystem::create_directory_symlink("real", dir / "via");
  std::filesystem::create_symlink("real/file", dir / "direct");
  for (const char* name : {"via/file", "direct"}) {
    File file = File::Open((dir / name).string(), FileMode::kRead);
    EXPECT_TRUE(file.MayHaveOtherNames()) << name;
    EXPECT_TRUE(SameFile(file.Identity(), IdentityOfName((dir / "real/file").string()))) << name;
  }
  File plain = File::Open((dir / "real/file").string(), FileMode::kRead);
  EXPECT_FALSE(plain.MayHaveOtherNames());
  // A link where a new file is to take the name is replaced itself.
  EXPECT_EQ(ReplaceableError((dir / "direct").string()), 0);
}

// FIFOs and devices are no files to read: opening them fails at once
// instead of blocking or reading nothing.
TEST(FileNames, OnlyRegularFilesOpen) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  for (std::string path : {(dir / "fifo").string(), std::string("/dev/zero")}) {
    for (FileMode mode : {FileMode::kRead, FileMode::kReadShared}) {
      Failure failure = FailureOf([&] { File::Open(path, mode); });
      EXPECT_EQ(failure.kind, ErrorKind::EFOpenError) << path;
      std::string text = TextOf(SystemError::kNotAFile);
      EXPECT_TRUE(failure.message.size() >= text.size() &&
                  failure.message.compare(failure.message.size() - text.size(), text.size(),
                                          text) == 0)
          << failure.message;
    }
  }
  EXPECT_NE(ReplaceableError((dir / "fifo").string()), 0);
}

// Two names of one file, read shared on two threads at once, both succeed;
// the file a pass holds for its whole length still refuses them, and they
// refuse it while they hold it.
TEST(FileNames, SharedReadsOfOneFileDoNotFailEachOther) {
  ScratchDir dir;
  WriteBytes(dir / "one", "shared");
  std::filesystem::create_hard_link(dir / "one", dir / "two");
  std::atomic<int> opened{0};
  auto read_shared = [&](const char* name) {
    for (int i = 0; i < 5000; ++i) {
      File file = File::OpenIfFile((dir / name).string(), FileMode::kReadShared);
      char bytes[6];
      file.ReadAt(0, bytes, sizeof bytes);
      ++opened;
    }
  };
  std::thread other(read_shared, "two");
  read_shared("one");
  other.join();
  EXPECT_EQ(opened, 10000);

  {
    File shared = File::Open((dir / "two").string(), FileMode::kReadShared);
    EXPECT_EQ(FailureOf([&] { File::Open((dir / "one").string(), FileMode::kRead); }).kind,
              ErrorKind::EFOpenError);
  }
  File held = File::Open((dir / "one").string(), FileMode::kRead);
  EXPECT_EQ(FailureOf([&] { File::Open((dir / "two").string(), FileMode::kReadShared); }).kind,
            ErrorKind::EFOpenError);
}

}  // namespace
