// Every archive shape rebuilt and extracted both ways, the fast strategy the
// tools run and the plain one (fsdpack_plain, fsdunpack_plain): the same
// output, the same failure at the same entry, the same bytes in every file,
// the same files kept; and so with --dry-run, and --check of the new archive
// the plain rebuild made. Only the report's module name and code address
// may differ.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <regex>

#include "archive/hex.h"
#include "e2e/harness.h"
#include "support/archive_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kHeaderWord = 0xD1FF;

struct Shape {
  std::string name;
  std::vector<TestFile> files;  // the archive and any replacement files
  std::string archive = "a.fsd";
  std::function<void(const ScratchDir&)> setup;
  std::vector<std::string> held;  // held by another process meanwhile
  std::vector<std::string> held_shared;  // the same, as another run reads them
  RunOptions options;
};

// Slots with Aux = index and the old archive around them.
std::string Archive(const std::vector<uint32_t>& offsets, size_t size) {
  std::vector<Slot> slots;
  for (uint32_t i = 0; i < offsets.size(); ++i) slots.push_back({offsets[i], i});
  return OldArchive(kHeaderWord, slots, size);
}

// `lengths` back to back after the table, each entry's own.
std::string BackToBack(const std::vector<uint32_t>& lengths, uint32_t gap = 0) {
  std::vector<uint32_t> offsets;
  uint32_t at = 8 + 8 * static_cast<uint32_t>(lengths.size());
  for (uint32_t length : lengths) {
    offsets.push_back(at);
    at += length + gap;
  }
  return Archive(offsets, at);
}

Shape Plain(const std::string& name, const std::string& archive) {
  Shape shape;
  shape.name = name;
  shape.files = {{"a.fsd", archive}};
  return shape;
}

// `count` entries of a few bytes each, every one with a replacement file of
// 0 to 60 bytes but those `without` one, and a slot without data every 50th:
// enough for several of the chunks that readers write themselves.
Shape EveryEntryReplaced(const std::string& name, uint32_t count,
                         const std::set<uint32_t>& without = {}) {
  std::vector<uint32_t> offsets;
  uint32_t at = 8 + 8 * count;
  for (uint32_t i = 0; i < count; ++i) {
    offsets.push_back(i % 50 == 7 ? 0 : at);
    if (i % 50 != 7) at += 1 + i % 23;
  }
  Shape shape = Plain(name, Archive(offsets, at));
  for (uint32_t i = 0; i < count; ++i)
    if (without.count(i) == 0)
      shape.files.push_back({"a_" + FormatHex(i, 2) + ".msg.z",
                             Filler((i * 7) % 61, static_cast<uint8_t>(i))});
  return shape;
}

std::vector<Shape> AllShapes() {
  std::vector<Shape> shapes;
  shapes.push_back(Plain("shared_and_descending_offsets",
                         Archive({0x200, 0x180, 0x100, 0x100, 0, 0x180, 0x80}, 0x260)));
  shapes.push_back(Plain("offsets_into_the_table", Archive({0x10, 0x60, 0x08, 0x40}, 0x90)));
  shapes.push_back(Plain("offset_past_the_end", Archive({0x40, 0x400, 0x60, 0x80}, 0xA0)));
  shapes.push_back(Plain("last_entry_runs_out", Archive({0x40, 0x60}, 0x61)));
  shapes.push_back(Plain("short_table", OldArchive(kHeaderWord, {{0x20, 1}, {0x28, 2}}, 0x20)));
  shapes.push_back(Plain("no_whole_count", "\x05\x00"));
  shapes.push_back(Plain("copy_sizes_around_the_buffers",
                         BackToBack({(64 << 10) - 3, (64 << 10) + 5, (256 << 10) - 1,
                                     (256 << 10) + 7, (1 << 20) - 2, (1 << 20) + 3, 61440,
                                     61441, 17})));
  shapes.push_back(Plain("more_than_4096_adjacent_entries",
                         BackToBack(std::vector<uint32_t>(4100, 32))));
  {
    std::vector<uint32_t> lengths;
    for (uint32_t i = 0; i < 1500; ++i) lengths.push_back(1 + i % 15);
    shapes.push_back(Plain("more_than_1024_short_unaligned_entries", BackToBack(lengths)));
    shapes.push_back(Plain("short_entries_with_gaps", BackToBack(lengths, 3)));
  }
  {
    Shape replaced = Plain("replacement_files_of_edge_sizes", BackToBack(std::vector<uint32_t>(10, 40)));
    const size_t sizes[] = {0, 1, 65535, 65536, 65537};
    for (uint32_t i = 0; i < 5; ++i)
      replaced.files.push_back({"a_" + FormatHex(2 * i, 2) + ".msg.z", Filler(sizes[i], 9 + i)});
    shapes.push_back(replaced);
  }
  {
    // Fails at entry 3, with the blocks before it in place; the copies
    // gathered before it go out first.
    Shape held = Plain("replacement_that_cannot_be_opened", BackToBack(std::vector<uint32_t>(6, 24)));
    held.files.push_back({"a_01.msg.z", "ONE"});
    held.files.push_back({"a_03.msg.z", "HELD"});
    held.held = {"a_03.msg.z"};
    shapes.push_back(held);
  }
  {
    Shape archive = Plain("replacement_that_is_the_archive", BackToBack(std::vector<uint32_t>(4, 24)));
    archive.setup = [](const ScratchDir& dir) {
      fs::create_hard_link(dir / "a.fsd", dir / "a_02.msg.z");
    };
    shapes.push_back(archive);
  }
  {
    // Unnamed on POSIX, in another directory: every name tested by itself.
    Shape nested = Plain("archive_in_a_directory_named_fsd", BackToBack({10, 20, 30}));
    nested.files = {{"x.fsd/a.fsd", nested.files[0].bytes}, {"x_01.msg.z/a_01.msg.z", "R"}};
    nested.archive = "x.fsd/a.fsd";
    shapes.push_back(nested);
  }
  shapes.push_back(EveryEntryReplaced("every_entry_replaced", 1100));
  {
    // Files that fill the room of a chunk read ahead long before its last
    // entry: the rest are read when their entries are placed.
    Shape full = EveryEntryReplaced("replacement_files_that_fill_a_chunk", 300);
    for (size_t i = 1; i < full.files.size(); ++i)  // after the archive
      full.files[i].bytes = Filler(12000 + (i * 131) % 1000, static_cast<uint8_t>(i));
    shapes.push_back(full);
  }
  // Chunks with an entry that keeps its old data, at their start, inside
  // and at their end: those are placed one entry after another, and the
  // chunks after them written by the readers again.
  shapes.push_back(EveryEntryReplaced("every_entry_replaced_but_a_few", 1100,
                                      {0, 300, 511, 512, 900}));
  {
    // A file too large to be read ahead, one that is a directory, and one
    // that cannot be opened, each in a chunk of its own: the run fails at
    // the third, with every block before it in place.
    Shape mixed = EveryEntryReplaced("every_entry_replaced_one_held", 1100);
    mixed.files[1 + 100].bytes = Filler(70000, 3);
    mixed.setup = [](const ScratchDir& dir) {
      fs::remove(dir / "a_1F4.msg.z");
      fs::create_directory(dir / "a_1F4.msg.z");
    };
    mixed.held = {"a_320.msg.z"};
    shapes.push_back(mixed);
#ifndef _WIN32
    // Another run reads two of them, one read ahead and one too large for
    // that: both ways read them too.
    Shape shared = EveryEntryReplaced("every_entry_replaced_two_read_by_another_run", 1100);
    shared.files[1 + 100].bytes = Filler(70000, 3);
    shared.held_shared = {"a_64.msg.z", "a_320.msg.z"};
    shapes.push_back(shared);
#endif
  }
  {
    // The new archive of an earlier run is there, and with nearly every
    // entry replaced its listing is left until the test before emptying it;
    // then a replacement name that links to it refuses the run.
    Shape again = EveryEntryReplaced("every_entry_replaced_over_an_earlier_new_archive", 1100);
    again.setup = [](const ScratchDir& dir) { WriteBytes(dir / "new/a.fsd", "earlier run"); };
    shapes.push_back(again);
    Shape linked = again;
    linked.name = "every_entry_replaced_one_a_link_to_the_new_archive";
    linked.setup = [](const ScratchDir& dir) {
      WriteBytes(dir / "new/a.fsd", "earlier run");
      fs::remove(dir / "a_2A0.msg.z");
      std::error_code no_links;  // where links cannot be made, as the other shape
      fs::create_symlink(dir / "new/a.fsd", dir / "a_2A0.msg.z", no_links);
    };
    shapes.push_back(linked);
  }
  {
    // The disk fills up in the middle of a chunk a reader writes.
    Shape limited = EveryEntryReplaced("every_entry_replaced_file_size_limit", 1100);
    limited.options.file_size_limit = 20000;
    shapes.push_back(limited);
  }
  {
    // Runs of short unaligned entries, copied from a mapping of the old
    // archive where the system can, and the disk full in the middle of one.
    std::string archive = BackToBack(std::vector<uint32_t>(700, 3001));
    shapes.push_back(Plain("short_unaligned_entries_in_long_runs", archive));
    Shape limited = Plain("short_unaligned_entries_file_size_limit", archive);
    limited.options.file_size_limit = 1500000;
    shapes.push_back(limited);
    // Every tenth replaced: each run goes out with the replacement before
    // it in one write; then one that cannot be opened, and a full disk.
    Shape tenth = Plain("short_unaligned_entries_every_tenth_replaced", archive);
    for (uint32_t i = 5; i < 700; i += 10)
      tenth.files.push_back({"a_" + FormatHex(i, 2) + ".msg.z", Filler(i % 97, static_cast<uint8_t>(i))});
    shapes.push_back(tenth);
    Shape held = tenth;
    held.name = "short_unaligned_entries_every_tenth_replaced_one_held";
    held.held = {"a_1A9.msg.z"};
    shapes.push_back(held);
    Shape full = tenth;
    full.name = "short_unaligned_entries_every_tenth_replaced_file_size_limit";
    full.options.file_size_limit = 1200000;
    shapes.push_back(full);
  }
#ifndef _WIN32
  {
    // Short unaligned entries over several views of the old archive, each
    // next one mapped while the one before is written from; the disk full
    // in the third. Views are no way of the Windows build, where making
    // these 14,000 files twice would take minutes under Wine.
    std::string archive = BackToBack(std::vector<uint32_t>(14000, 3001));
    shapes.push_back(Plain("short_unaligned_entries_over_several_views", archive));
    Shape limited = Plain("short_unaligned_entries_over_several_views_file_size_limit", archive);
    limited.options.file_size_limit = 40000000;
    shapes.push_back(limited);
  }
#endif
  {
    // Where the system has such a limit (not on Windows).
    Shape limited = Plain("file_size_limit", BackToBack({100000, 300000, 5000, 700000}));
    limited.options.file_size_limit = 350000;
    shapes.push_back(limited);
  }
  return shapes;
}

// Names a shape in test output.
void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

// The report as both ways must give it: module, code address and the run's
// own directory aside.
std::string Comparable(std::string report, const ScratchDir& dir) {
  static const std::regex place(" in module [^ ]+ at [0-9A-F]{8}\\.");
  report = std::regex_replace(report, place, " in module # at #.");
  std::string path = dir.path().u8string();
  for (size_t at = report.find(path); at != std::string::npos; at = report.find(path, at))
    report.replace(at, path.size(), "{dir}");
  return report;
}

struct Outcome {
  RunResult result;
  std::map<std::string, std::string> files;
};

// `options`: before the archive; `rebuilt_first`: the plain rebuild made the
// new archive before the run (for --check).
Outcome RunOne(const Shape& shape, const std::string& program, bool pack,
               const std::vector<std::string>& options = {}, bool rebuilt_first = false) {
  ScratchDir dir;
  for (const TestFile& file : shape.files) WriteBytes(dir / file.path, file.bytes);
  if (pack) fs::create_directories(dir / "new/x.fsd");
  if (shape.setup) shape.setup(dir);
  if (rebuilt_first) RunProgram(FSDPACK_PLAIN_EXECUTABLE, {shape.archive}, dir.path());
  std::vector<std::unique_ptr<FileHold>> holds;
  for (const std::string& path : shape.held) holds.push_back(std::make_unique<FileHold>(dir / path));
  for (const std::string& path : shape.held_shared)
    holds.push_back(std::make_unique<FileHold>(dir / path, true));
  Outcome outcome;
  std::vector<std::string> arguments = options;
  arguments.push_back(shape.archive);
  outcome.result = RunProgram(program, arguments, dir.path(), shape.options);
  holds.clear();
  outcome.result.err = Comparable(outcome.result.err, dir);
  outcome.files = SnapshotFiles(dir.path());
  return outcome;
}

class Differential : public testing::TestWithParam<Shape> {};

TEST_P(Differential, FastAndPlainAgree) {
  const Shape& shape = GetParam();
  struct {
    const char* tool;
    std::string fast, plain;
    bool pack;
    std::vector<std::string> options;
    bool rebuilt_first;
  } tools[] = {{"fsdpack", FSDPACK_EXECUTABLE, FSDPACK_PLAIN_EXECUTABLE, true, {}, false},
               {"fsdunpack", FSDUNPACK_EXECUTABLE, FSDUNPACK_PLAIN_EXECUTABLE, false, {}, false},
               {"fsdpack --dry-run", FSDPACK_EXECUTABLE, FSDPACK_PLAIN_EXECUTABLE, true,
                {"--dry-run"}, false},
               {"fsdpack --check", FSDPACK_EXECUTABLE, FSDPACK_PLAIN_EXECUTABLE, true,
                {"--check"}, true}};
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.tool);
    Outcome fast = RunOne(shape, tool.fast, tool.pack, tool.options, tool.rebuilt_first);
    Outcome plain = RunOne(shape, tool.plain, tool.pack, tool.options, tool.rebuilt_first);
    EXPECT_EQ(fast.result.status, plain.result.status);
    EXPECT_EQ(fast.result.out, plain.result.out);
    EXPECT_EQ(fast.result.err, plain.result.err);
    EXPECT_EQ(fast.files.size(), plain.files.size());
    for (const auto& [path, bytes] : plain.files) {
      auto found = fast.files.find(path);
      if (found == fast.files.end()) {
        ADD_FAILURE() << "only the plain way wrote " << path;
        continue;
      }
      size_t at = 0;
      while (at < bytes.size() && at < found->second.size() && bytes[at] == found->second[at])
        ++at;
      EXPECT_TRUE(found->second == bytes)
          << path << ": " << found->second.size() << " bytes against " << bytes.size()
          << ", first difference at " << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Differential, testing::ValuesIn(AllShapes()),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
