// FileStream where only a POSIX system lets a test stage it: a source cut
// while it is copied, links, FIFOs and devices, two names of one file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/file_stream.h"
#include "support/archive_builder.h"
#include "support/failure_of.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// A source that shrinks after it was opened (another program truncating a
// replacement file meanwhile) fails the copy, keeping only whole chunks.
TEST(FileStreamShrinking, SourceCutWhileCopiedKeepsWholeChunks) {
  for (size_t cut_to : {size_t{200000}, size_t{1000}, size_t{1500000}}) {
    ScratchDir dir;
    std::string data = Filler(2000000, 5);
    WriteBytes(dir / "source", data);
    {
      FileStream source((dir / "source").string(), FileMode::kOpenRead);
      FileStream target((dir / "target").string(), FileMode::kOpenOrCreate);
      target.WriteBuffer("0123456789", 10);
      target.SetPosition(16);
      std::filesystem::resize_file(dir / "source", cut_to);
      Failure failure = FailureOf([&] { target.CopyFrom(source, source.Size()); });
      EXPECT_EQ(failure.kind, ErrorKind::EReadError);
      EXPECT_EQ(failure.message, "Stream read error");
    }
    size_t kept = cut_to - cut_to % 61440;
    std::string expected = kept == 0 ? std::string("0123456789")
                                     : "0123456789" + std::string(6, '\0') + data.substr(0, kept);
    EXPECT_EQ(ReadBytes(dir / "target"), expected) << cut_to;
  }
}

// The same, whichever way the copy goes: with the system's own copies on,
// runs of short pieces go from a view of the source, whose writes fail
// where the source was cut; they then leave what reads and writes leave.
TEST(FileStreamShrinking, SourceCutWhileCopiedFromAMapping) {
  std::string data = Filler(3000000, 6);
  // Short segments, 8 bytes apart, as a run of unaligned entries lies.
  std::vector<CopySegment> segments;
  for (uint64_t at = 16; segments.size() < 900; at += 3008) segments.push_back({at, 3000});
  for (size_t cut_to : {size_t{1000}, size_t{700001}, size_t{2600000}}) {
    for (bool scattered : {false, true}) {
      std::string outcome[2];
      for (bool fast : {false, true}) {
        ScratchDir dir;
        WriteBytes(dir / "source", data);
        {
          FileStream source((dir / "source").string(), FileMode::kOpenRead);
          FileStream target((dir / "target").string(), FileMode::kOpenOrCreate);
          target.UseKernelCopies(fast);
          target.WriteBuffer("0123456789", 10);
          target.SetPosition(16);
          std::filesystem::resize_file(dir / "source", cut_to);
          Failure failure = FailureOf([&] {
            if (scattered)
              target.CopyScattered(source, segments.data(), segments.size());
            else
              target.CopyFrom(source, source.Size());
            target.Flush();
          });
          EXPECT_EQ(failure.kind, ErrorKind::EReadError);
        }
        outcome[fast] = ReadBytes(dir / "target");
      }
      EXPECT_EQ(outcome[true].size(), outcome[false].size()) << cut_to << " " << scattered;
      EXPECT_TRUE(outcome[true] == outcome[false]) << cut_to << " " << scattered;
      EXPECT_GT(outcome[false].size(), cut_to > 1000 ? size_t{16} : size_t{0});
    }
  }
}

// A path through a symbolic link reaches a file that other paths reach too,
// whatever its link count.
TEST(FileStreamNames, ALinkOnTheWayMeansOtherNames) {
  ScratchDir dir;
  WriteBytes(dir / "real/file", "data");
  std::filesystem::create_directory_symlink("real", dir / "via");
  std::filesystem::create_symlink("real/file", dir / "direct");
  for (const char* name : {"via/file", "direct"}) {
    FileStream file((dir / name).string(), FileMode::kOpenRead);
    EXPECT_TRUE(file.MayHaveOtherNames()) << name;
    EXPECT_TRUE(file.IsSameFileAs((dir / "real/file").string())) << name;
  }
  FileStream plain((dir / "real/file").string(), FileMode::kOpenRead);
  EXPECT_FALSE(plain.MayHaveOtherNames());
}

// FIFOs and devices are no files to read or write: opening them fails at
// once instead of blocking or reading nothing.
TEST(FileStreamNames, OnlyRegularFilesOpen) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  for (std::string path : {(dir / "fifo").string(), std::string("/dev/zero")}) {
    for (FileMode mode : {FileMode::kOpenRead, FileMode::kOpenOrCreate}) {
      Failure failure = FailureOf([&] { FileStream stream(path, mode); });
      EXPECT_EQ(failure.kind, mode == FileMode::kOpenRead ? ErrorKind::EFOpenError
                                                          : ErrorKind::EFCreateError)
          << path;
      std::string text = TextOf(SystemError::kNotAFile);
      EXPECT_TRUE(failure.message.size() >= text.size() &&
                  failure.message.compare(failure.message.size() - text.size(), text.size(),
                                          text) == 0)
          << failure.message;
    }
  }
}

// Two names of one file, read shared on two threads at once, both succeed;
// the file a pass holds for its whole length still refuses them, and they
// refuse it while they hold it.
TEST(FileStreamNames, SharedReadsOfOneFileDoNotFailEachOther) {
  ScratchDir dir;
  WriteBytes(dir / "one", "shared");
  std::filesystem::create_hard_link(dir / "one", dir / "two");
  std::atomic<int> opened{0};
  auto read_shared = [&](const char* name) {
    for (int i = 0; i < 5000; ++i) {
      std::unique_ptr<FileStream> file =
          FileStream::OpenIfFile((dir / name).string(), FileMode::kOpenReadShared);
      char bytes[6];
      file->ReadBuffer(bytes, sizeof bytes);
      ++opened;
    }
  };
  std::thread other(read_shared, "two");
  read_shared("one");
  other.join();
  EXPECT_EQ(opened, 10000);

  {
    std::unique_ptr<FileStream> shared =
        FileStream::OpenIfFile((dir / "two").string(), FileMode::kOpenReadShared);
    EXPECT_EQ(FailureOf([&] { FileStream whole((dir / "one").string(), FileMode::kOpenRead); })
                  .kind,
              ErrorKind::EFOpenError);
  }
  FileStream held((dir / "one").string(), FileMode::kOpenRead);
  EXPECT_EQ(FailureOf([&] {
              FileStream::OpenIfFile((dir / "two").string(), FileMode::kOpenReadShared);
            }).kind,
            ErrorKind::EFOpenError);
}

}  // namespace
