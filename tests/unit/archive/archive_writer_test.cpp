// The writer of the new archive: where blocks start, and what it writes,
// every way it may move the bytes (the plain way, and the kernel's copies
// with views of the source where the system has them).

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/archive_writer.h"
#include "platform/failure.h"
#include "support/archive_builder.h"
#include "support/failure_of.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(BlockStart, AlignsToSixteenWithinThirtyTwoBits) {
  struct {
    uint64_t position;
    uint64_t start;
  } fits[] = {{0x10, 0x10}, {0x18, 0x20}, {0x21, 0x30}, {0xFFFFFFF0, 0xFFFFFFF0}};
  for (const auto& c : fits) EXPECT_EQ(BlockStart(c.position), c.start);
  for (uint64_t beyond : {uint64_t{0xFFFFFFF1}, uint64_t{1} << 32, uint64_t{5} << 32}) {
    Failure failure = FailureOf([&] { BlockStart(beyond); });
    EXPECT_EQ(failure.kind, ErrorKind::ERangeError) << beyond;
    EXPECT_EQ(failure.message, "Range check error");
  }
}

class ArchiveWriterTest : public testing::TestWithParam<bool> {
 protected:
  Strategy Ways() const {
    Strategy strategy;
    strategy.kernel_copies = GetParam();
    return strategy;
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  ScratchDir dir_;
};

TEST_P(ArchiveWriterTest, CopiesExactlyAndZeroFillsGaps) {
  // Sizes on both sides of the buffer and kernel-copy thresholds.
  for (size_t size : {size_t{1}, size_t{4095}, size_t{300000}, size_t{3 << 20}}) {
    std::string data = Filler(size + 7, static_cast<uint8_t>(size));
    WriteBytes(Path("source"), data);
    {
      File source = File::Open(Path("source"), FileMode::kRead);
      ArchiveWriter writer(Path("target"), Ways());
      writer.Write("head", 4);
      EXPECT_EQ(writer.StartBlock(), 16u);
      writer.Copy(source, 7, size);
      EXPECT_EQ(writer.Position(), 16 + size);
      writer.Commit();
    }
    EXPECT_EQ(ReadBytes(Path("target")),
              std::string("head") + std::string(12, '\0') + data.substr(7));
  }
}

// A source with fewer bytes than asked for fails the copy; the writer then
// goes without a name, and nothing of it remains.
TEST_P(ArchiveWriterTest, ShortSourceFailsAndLeavesNothing) {
  for (size_t available : {size_t{100}, size_t{61441}, size_t{200000}, size_t{1000000}}) {
    WriteBytes(Path("source"), Filler(available, 9));
    {
      File source = File::Open(Path("source"), FileMode::kRead);
      ArchiveWriter writer(Path("target"), Ways());
      writer.Write("abc", 3);
      writer.StartBlock();
      Failure failure = FailureOf([&] {
        writer.Copy(source, 0, available + 50);
        writer.Settle();
      });
      EXPECT_EQ(failure.kind, ErrorKind::EReadError) << available;
      EXPECT_EQ(failure.message, "Stream read error");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"source"}) << available;
  }
}

// Blocks back to back in the source, each to its place with zeros between:
// short ones many to a read or a view, long ones by themselves.
TEST_P(ArchiveWriterTest, CopiedBlocksFillTheirPlacesAndZeroTheGaps) {
  std::string data = Filler(2000000, 4);
  WriteBytes(Path("source"), data);
  std::vector<ArchiveWriter::Block> blocks;
  uint64_t at = 16;
  for (uint64_t length : {5u, 11u, 16u, 0u + 300000u, 3u, 2500u, 2600u, 1u}) {
    blocks.push_back({at, length});
    at = (at + length + 15) / 16 * 16;
  }
  for (int i = 0; i < 1500; ++i) {  // more than one read or write can take
    blocks.push_back({at, 100});
    at = (at + 100 + 15) / 16 * 16;
  }
  for (int i = 0; i < 8; ++i) {  // back to back both ways: joined
    blocks.push_back({at, 16000});
    at += 16000;
  }
  std::string expected = "head" + std::string(12, '\0');
  uint64_t from = 10;
  for (const ArchiveWriter::Block& block : blocks) {
    expected.resize(block.at, '\0');
    expected += data.substr(from, block.length);
    from += block.length;
  }
  {
    File source = File::Open(Path("source"), FileMode::kRead);
    ArchiveWriter writer(Path("target"), Ways());
    writer.Write("head", 4);
    writer.CopyBlocks(source, 10, blocks);
    EXPECT_EQ(writer.Position(), blocks.back().at + blocks.back().length);
    writer.Commit();
  }
  EXPECT_EQ(ReadBytes(Path("target")), expected);
}

#ifndef _WIN32
// A source cut short before the blocks are written, by the copy or by the
// write of what waits from a view of it: a read failure either way. (Only
// POSIX lets another program cut a file that is held.)
TEST_P(ArchiveWriterTest, BlocksOfASourceCutShortFailAsARead) {
  std::vector<ArchiveWriter::Block> blocks;
  for (uint64_t at = 16; blocks.size() < 900; at += 3008) blocks.push_back({at, 3000});
  for (size_t cut_to : {size_t{10}, size_t{700001}, size_t{2600000}}) {
    WriteBytes(Path("source"), Filler(3000000, 6));
    {
      File source = File::Open(Path("source"), FileMode::kRead);
      ArchiveWriter writer(Path("target"), Ways());
      writer.Write("0123456789", 10);
      fs::resize_file(dir_ / "source", cut_to);
      Failure failure = FailureOf([&] {
        writer.CopyBlocks(source, 0, blocks);
        writer.Settle();
      });
      EXPECT_EQ(failure.kind, ErrorKind::EReadError) << cut_to;
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"source"}) << cut_to;
  }
}
#endif

// Earlier bytes written again (the table's offsets), a placement started
// over, and the name given in place of what had it.
TEST_P(ArchiveWriterTest, PatchesRewindsAndReplacesTheName) {
  WriteBytes(Path("target"), "an earlier archive");
  {
    ArchiveWriter writer(Path("target"), Ways());
    writer.Write("0123456789", 10);
    writer.Settle();
    writer.Write("dropped", 7);
    writer.Rewind(10);
    writer.StartBlock();
    writer.Write("kept", 4);
    writer.WriteAt(2, "ab", 2);
    EXPECT_EQ(ReadBytes(Path("target")), "an earlier archive");
    writer.Commit();
  }
  EXPECT_EQ(ReadBytes(Path("target")), "01ab456789" + std::string(6, '\0') + "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"target"});
}

INSTANTIATE_TEST_SUITE_P(Ways, ArchiveWriterTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Fast" : "Plain";
                         });

}  // namespace
