// File where only a POSIX system lets a test stage it: links, FIFOs and
// devices, two names of one file read on two threads.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/file.h"
#include "platform/new_file.h"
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

// Room set aside leaves the size as it was, and a cut at the size gives
// back what lies past it: the disk holds no more than the file's bytes.
TEST(FileRoom, ReservedRoomKeepsTheSizeAndGoesBackWithATruncate) {
  ScratchDir dir;
  NewFile made((dir / "file").string(), ".test-");
  const File& file = made.file();
  bool reserved = file.Reserve(4 << 20);
  file.WriteAt(0, "data", 4);
  struct stat info;
  ASSERT_EQ(fstat(static_cast<int>(file.native()), &info), 0);
  EXPECT_EQ(info.st_size, 4);
  // Where the system sets room aside, the disk holds it now.
  if (reserved) {
    EXPECT_GE(uint64_t(info.st_blocks) * 512, uint64_t{4} << 20);
  }
  file.Truncate(4);
  ASSERT_EQ(fstat(static_cast<int>(file.native()), &info), 0);
  EXPECT_LT(uint64_t(info.st_blocks) * 512, uint64_t{1} << 20);
  made.CommitReplacing();
  EXPECT_EQ(ReadBytes(dir / "file"), "data");
}

// tmpfs is told as a file system in memory, where the build asks the
// system; the plain POSIX build knows no kinds.
TEST(FileRoom, MemoryFileSystemIsTold) {
  struct statfs shm;
  if (statfs("/dev/shm", &shm) != 0 || static_cast<unsigned long>(shm.f_type) != 0x01021994)
    GTEST_SKIP() << "no tmpfs at /dev/shm";
  std::string path = "/dev/shm/fsdpack-kind-" + std::to_string(getpid());
  WriteBytes(path, "x");
  FileSystemKind kind = FileSystemOf(File::Open(path, FileMode::kRead));
  std::filesystem::remove(path);
  EXPECT_EQ(kind, FSDPACK_KNOWS_FILE_SYSTEMS ? FileSystemKind::kMemory : FileSystemKind::kOther);
}
