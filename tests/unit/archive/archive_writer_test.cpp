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
      EXPECT_EQ(writer.StartBlock(0), 16u);
      writer.Copy(source, 7, size);
      EXPECT_EQ(writer.Position(), 16 + size);
      writer.Commit();
    }
    EXPECT_EQ(ReadBytes(Path("target")),
              std::string("head") + std::string(12, '\0') + data.substr(7));
  }
}

// Room set aside for more or fewer bytes than the archive has: the archive
// holds its own bytes, no more.
TEST_P(ArchiveWriterTest, RoomSetAsideChangesNoByte) {
  std::string data = Filler(300000, 5);
  WriteBytes(Path("source"), data);
  for (uint64_t room : {uint64_t{0}, uint64_t{1000}, uint64_t{4} << 20}) {
    Strategy strategy = Ways();
    strategy.reserved_room = true;
    {
      File source = File::Open(Path("source"), FileMode::kRead);
      ArchiveWriter writer(Path("target"), strategy);
      writer.Reserve(room);
      writer.Write("head", 4);
      writer.StartBlock(0);
      writer.Copy(source, 0, data.size());
      writer.Commit();
    }
    EXPECT_EQ(ReadBytes(Path("target")), std::string("head") + std::string(12, '\0') + data)
        << room;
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
      writer.StartBlock(0);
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
    blocks.push_back({at, length, 0});
    at = (at + length + 15) / 16 * 16;
  }
  for (int i = 0; i < 1500; ++i) {  // more than one read or write can take
    blocks.push_back({at, 100, 0});
    at = (at + 100 + 15) / 16 * 16;
  }
  for (int i = 0; i < 8; ++i) {  // back to back both ways: joined
    blocks.push_back({at, 16000, 0});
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
  for (uint64_t at = 16; blocks.size() < 900; at += 3008) blocks.push_back({at, 3000, 0});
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
    writer.StartBlock(0);
    writer.Write("kept", 4);
    writer.WriteAt(2, "ab", 2);
    EXPECT_EQ(ReadBytes(Path("target")), "an earlier archive");
    writer.Commit();
  }
  EXPECT_EQ(ReadBytes(Path("target")), "01ab456789" + std::string(6, '\0') + "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"target"});
}

// Into nothing: the bytes are counted, every source is read all the same,
// and nothing is made.
TEST_P(ArchiveWriterTest, IntoNothingCountsAndReads) {
  WriteBytes(Path("source"), Filler(5000, 2));
  File source = File::Open(Path("source"), FileMode::kRead);
  {
    ArchiveWriter writer(Path("target"), Ways(), WriterTarget::kNothing);
    writer.Write("header!!", 8);
    writer.SkipTo(24);
    writer.StartBlock(0);
    writer.Copy(source, 0, 5000);
    writer.StartBlock(1);
    writer.WriteAt(8, "table of sixteen", 16);
    writer.Commit();
    EXPECT_EQ(writer.Size(), 32u + 5000u);
    EXPECT_EQ(FailureOf([&] { writer.Copy(source, 4000, 2000); }).kind, ErrorKind::EReadError);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"source"});
}

// Into a comparison with the file there: a match ends quietly; the first
// byte that differs is told with the entry whose block holds it, the zeros
// before a block included, and a length that differs is told last.
TEST_P(ArchiveWriterTest, IntoAComparisonFindsTheFirstDifference) {
  std::string block = Filler(3000, 7);
  WriteBytes(Path("source"), block);
  File source = File::Open(Path("source"), FileMode::kRead);
  std::string table = "0123456789abcdef";
  // The block goes to 32, the next multiple of 16; the next one to 3040.
  std::string archive = "header!!" + table + std::string(8, '\0') + block +
                        std::string(8, '\0') + "tail";
  auto compare = [&](const std::string& existing) {
    WriteBytes(Path("existing"), existing);
    ArchiveWriter writer(Path("existing"), Ways(), WriterTarget::kComparison,
                         File::Open(Path("existing"), FileMode::kReadShared));
    try {
      writer.Write("header!!", 8);
      writer.SkipTo(24);
      writer.StartBlock(3);
      writer.Copy(source, 0, 3000);
      writer.StartBlock(4);
      writer.Write("tail", 4);
      writer.WriteAt(8, table.data(), table.size());
      writer.Commit();
    } catch (const ArchiveDiffers& difference) {
      return std::to_string(difference.offset) + " " + std::to_string(difference.entry);
    }
    return std::string("matches");
  };
  EXPECT_EQ(compare(archive), "matches");
  std::string changed = archive;
  changed[32 + 1234] ^= 1;
  EXPECT_EQ(compare(changed), "1266 3");
  changed = archive;
  changed[3032 + 5] = 'z';  // among the zeros before the next block
  EXPECT_EQ(compare(changed), "3037 4");
  changed = archive;
  changed[28] = 'z';  // among the zeros before the first block
  EXPECT_EQ(compare(changed), "28 3");
  changed = archive;
  changed[10] = 'x';  // the table, compared last of the bytes
  EXPECT_EQ(compare(changed), "10 -1");
  changed = archive;
  changed[2] = 'x';
  EXPECT_EQ(compare(changed), "2 -1");
  EXPECT_EQ(compare(archive + "more"), std::to_string(archive.size()) + " -1");
  EXPECT_EQ(compare(archive.substr(0, 2000)), "2000 3");
}

// A long copy is compared piece by piece, on threads where there are
// several: the first difference all the same, and a source that runs out
// before any fails as a read.
TEST_P(ArchiveWriterTest, LongCopiesCompareOnThreads) {
  std::string block = Filler(3000000, 5);
  WriteBytes(Path("source"), block);
  File source = File::Open(Path("source"), FileMode::kRead);
  Strategy strategy = Ways();
  strategy.worker_threads = 2;
  std::string archive = "header!!" + std::string(8, '\0') + block;
  auto compare = [&](const std::string& existing, uint64_t count) {
    WriteBytes(Path("existing"), existing);
    ArchiveWriter writer(Path("existing"), strategy, WriterTarget::kComparison,
                         File::Open(Path("existing"), FileMode::kReadShared));
    try {
      writer.Write("header!!", 8);
      writer.StartBlock(9);
      writer.Copy(source, 0, count);
      writer.Commit();
    } catch (const ArchiveDiffers& difference) {
      return std::to_string(difference.offset) + " " + std::to_string(difference.entry);
    }
    return std::string("matches");
  };
  EXPECT_EQ(compare(archive, block.size()), "matches");
  for (size_t at : {size_t{16}, size_t{1048576 + 16}, size_t{2999999 + 16}}) {
    std::string changed = archive;
    changed[at] ^= 0x40;
    EXPECT_EQ(compare(changed, block.size()), std::to_string(at) + " 9") << at;
  }
  EXPECT_EQ(compare(archive.substr(0, 2500000), block.size()), "2500000 9");
  Failure failure = FailureOf([&] { compare(archive + "more", block.size() + 4); });
  EXPECT_EQ(failure.kind, ErrorKind::EReadError);
}

INSTANTIATE_TEST_SUITE_P(Ways, ArchiveWriterTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Fast" : "Plain";
                         });

}  // namespace
