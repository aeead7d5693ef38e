// Looking before writing and checking after: --list, --dry-run, --check and
// --entries, on both tools, as a person and a script read them (the JSON is
// read by a real parser in tests/json/json_cases.py).

#include <gtest/gtest.h>

#include "archive/hex.h"
#include "e2e/harness.h"
#include "support/archive_builder.h"

namespace {

constexpr uint32_t kHeaderWord = 0xBEEF;

// Indexes 0 to 3 at 100, 0, 40 and 100 (hexadecimal) in 180 bytes: one entry
// without data, two that share an offset.
std::string Shared() { return OldArchive(kHeaderWord, {{0x100, 1}, {0, 2}, {0x40, 3}, {0x100, 4}}, 0x180); }

// Two entries of eight bytes at 18 and 20, in 28 bytes.
std::string Pair() { return OldArchive(kHeaderWord, {{0x18, 7}, {0x20, 8}}, 0x28); }

// The new archive fsdpack makes of Pair() with "ABC" for entry 0.
std::string PairRebuilt() {
  std::string created = Table(kHeaderWord, {{0x20, 7}, {0x30, 8}});
  Put(&created, 0x20, "ABC");
  Put(&created, 0x30, Pair().substr(0x20, 8));
  return created;
}

Case With(const std::string& name, Tool tool, std::vector<std::string> arguments,
          std::vector<TestFile> files) {
  Case c;
  c.name = name;
  c.tool = tool;
  c.arguments = std::move(arguments);
  c.files = std::move(files);
  return c;
}

std::vector<Case> ListCases() {
  std::vector<Case> cases;
  const char kSharedListing[] =
      "a.fsd: 384 bytes, 4 entries, header word 0000BEEF\r\n"
      "00  00000100  00000000  00000001  a_00.msg.z  3 bytes\r\n"
      "01  00000000  -         00000002  a_01.msg.z  5 bytes\r\n"
      "02  00000040  000000C0  00000003  a_02.msg.z  -\r\n"
      "03  00000100  00000080  00000004  a_03.msg.z  -\r\n";
  for (Tool tool : {Tool::kFsdpack, Tool::kFsdunpack}) {
    std::string prefix = tool == Tool::kFsdpack ? "pack_" : "unpack_";
    // Writes nothing and needs no folder "new".
    Case shared = With(prefix + "list_entries_without_data_and_shared_offsets", tool,
                       {"--list", "a.fsd"},
                       {{"a.fsd", Shared()}, {"a_00.msg.z", "ABC"}, {"a_01.msg.z", "12345"}});
    shared.no_new_dir = true;
    shared.out = std::string(kSharedListing) + "Done.\r\n";
    cases.push_back(shared);
    Case some = shared;
    some.name = prefix + "list_some_entries";
    some.arguments = {"-l", "--entries", "01,2-2", "a.fsd"};
    some.out = "a.fsd: 384 bytes, 4 entries, header word 0000BEEF\r\n"
               "01  00000000  -         00000002  a_01.msg.z  5 bytes\r\n"
               "02  00000040  000000C0  00000003  a_02.msg.z  -\r\n"
               "Done.\r\n";
    cases.push_back(some);
  }
  // The listing derives lengths as the rebuild does, and reads no data: an
  // entry past the end is listed, not failed.
  Case past = With("list_an_entry_past_the_end", Tool::kFsdpack, {"--list", "a.fsd"},
                   {{"a.fsd", OldArchive(kHeaderWord, {{0x1000, 9}}, 0x20)}});
  past.out = "a.fsd: 32 bytes, 1 entry, header word 0000BEEF\r\n"
             "00  00001000  FFFFF020  00000009  a_00.msg.z  -\r\nDone.\r\n";
  cases.push_back(past);
  // A short table fails as the rebuild fails.
  Case short_table = With("list_a_short_table", Tool::kFsdpack, {"--list", "a.fsd"},
                          {{"a.fsd", Word(5) + Word(kHeaderWord) + Word(0x30) + Word(1)}});
  short_table.err = Report("EReadError", "Stream read error");
  cases.push_back(short_table);
  Case outside = With("list_an_entry_not_in_the_table", Tool::kFsdpack,
                      {"--list", "--entries", "3-4", "a.fsd"}, {{"a.fsd", Shared()}});
  outside.err = Report("ERangeError",
                       "Entry 04 is not in the table of \"a.fsd\", whose entries are 00 to 03");
  cases.push_back(outside);
  // Three-digit names widen the columns.
  std::vector<Slot> slots;
  for (uint32_t i = 0; i < 300; ++i) slots.push_back({i == 299 ? 8u + 8u * 300u : 0u, i});
  Case wide = With("list_three_digit_names", Tool::kFsdpack, {"--list", "--entries", "0,12B", "a.fsd"},
                   {{"a.fsd", OldArchive(kHeaderWord, slots, 8 + 8 * 300 + 4)}, {"a_12B.msg.z", "x"}});
  wide.out = "a.fsd: 2412 bytes, 300 entries, header word 0000BEEF\r\n"
             "00   00000000  -         00000000  a_00.msg.z   -\r\n"
             "12B  00000968  00000004  0000012B  a_12B.msg.z  1 byte\r\nDone.\r\n";
  cases.push_back(wide);
  const std::string kJapanese = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF";  // データ
  Case named = With("list_a_name_in_another_script", Tool::kFsdunpack, {"--list", kJapanese + ".fsd"},
                    {{kJapanese + ".fsd", Pair()}, {kJapanese + "_01.msg.z", "new"}});
  named.no_new_dir = true;
  named.out = kJapanese + ".fsd: 40 bytes, 2 entries, header word 0000BEEF\r\n"
              "00  00000018  00000008  00000007  " + kJapanese + "_00.msg.z  -\r\n"
              "01  00000020  00000008  00000008  " + kJapanese + "_01.msg.z  3 bytes\r\nDone.\r\n";
  cases.push_back(named);
  return cases;
}

std::vector<Case> DryRunCases() {
  std::vector<Case> cases;
  // Goes through the rebuild and writes nothing; tells what would go in,
  // the new archive's size, and the names that look meant but are not used.
  Case dry = With("dry_run_writes_nothing", Tool::kFsdpack, {"--dry-run", "a.fsd"},
                  {{"a.fsd", Pair()}, {"a_00.msg.z", "ABC"}, {"a_1.msg.z", "near"}});
  dry.out = "a.fsd: would replace 1 of 2 entries with data\r\n"
            "  00  a_00.msg.z  3 bytes, was 8\r\n"
            "new{/}a.fsd: " + std::to_string(PairRebuilt().size()) + " bytes\r\n"
            "Not used, though named like replacement files:\r\n"
            "  a_1.msg.z: would go in as a_01.msg.z\r\nDone.\r\n";
  cases.push_back(dry);
  Case none = With("dry_run_with_nothing_to_replace", Tool::kFsdpack, {"-n", "a.fsd"},
                   {{"a.fsd", Pair()}});
  none.out = "a.fsd: would replace none of 2 entries with data\r\n"
             "new{/}a.fsd: 56 bytes\r\nDone.\r\n";
  cases.push_back(none);
  // Fails where the rebuild would, with the same report.
  Case no_new = dry;
  no_new.name = "dry_run_without_a_folder_new";
  no_new.no_new_dir = true;
  no_new.out = "";
  no_new.err = Report("EFCreateError", CannotCreate("new/a.fsd", SystemError::kPathNotFound));
  cases.push_back(no_new);
  Case held = dry;
  held.name = "dry_run_with_a_held_replacement_file";
  held.held = {"a_00.msg.z"};
  held.out = "";
  held.err = Report("EFOpenError", CannotOpen("a_00.msg.z", SystemError::kHeld));
  cases.push_back(held);
  Case cut = With("dry_run_of_an_archive_cut_short", Tool::kFsdpack, {"-n", "a.fsd"},
                  {{"a.fsd", OldArchive(kHeaderWord, {{0x18, 1}, {0x1000, 2}}, 0x28)}});
  cut.err = Report("EReadError", "Stream read error");
  cases.push_back(cut);
  // A full path: the folder "new" beside it is not made.
  Case full = With("dry_run_of_a_full_path_makes_no_folder", Tool::kFsdpack,
                   {"--dry-run", "{dir}/pack/a.fsd"}, {{"pack/a.fsd", Pair()}});
  full.no_new_dir = true;
  full.out = "{dir}/pack/a.fsd: would replace none of 2 entries with data\r\n"
             "{dir}/pack/new{/}a.fsd: 56 bytes\r\nDone.\r\n";
  cases.push_back(full);
  return cases;
}

std::vector<Case> CheckCases() {
  std::vector<Case> cases;
  std::vector<TestFile> inputs = {{"a.fsd", Pair()}, {"a_00.msg.z", "ABC"}};
  auto check = [&](const std::string& name, const std::string& created) {
    Case c = With(name, Tool::kFsdpack, {"--check", "a.fsd"}, inputs);
    if (!created.empty()) c.files.push_back({"new/a.fsd", created});
    return c;
  };
  Case matches = check("check_matches_a_fresh_rebuild", PairRebuilt());
  matches.out = "new{/}a.fsd: matches a rebuild of a.fsd\r\nDone.\r\n";
  cases.push_back(matches);
  // The replacement file edited after the rebuild.
  Case edited = check("check_after_a_replacement_file_was_edited", PairRebuilt());
  edited.files[1].bytes = "ABD";
  edited.out = "new{/}a.fsd: differs from a rebuild of a.fsd at byte 34, in the block of entry 00 "
               "(a_00.msg.z)\r\nDone.\r\n";
  edited.status = 1;
  cases.push_back(edited);
  std::string table_changed = PairRebuilt();
  table_changed[0x14] = 'x';
  Case table = check("check_with_a_byte_changed_in_the_table", table_changed);
  table.out = "new{/}a.fsd: differs from a rebuild of a.fsd at byte 20, in the table\r\nDone.\r\n";
  table.status = 1;
  cases.push_back(table);
  Case longer = check("check_of_a_longer_new_archive", PairRebuilt() + "more");
  longer.out = "new{/}a.fsd: differs from a rebuild of a.fsd in its length: 60 bytes, a rebuild has "
               "56 bytes\r\nDone.\r\n";
  longer.status = 1;
  cases.push_back(longer);
  Case missing = check("check_without_a_new_archive", "");
  missing.out = "new{/}a.fsd: missing; nothing to compare with a rebuild of a.fsd\r\nDone.\r\n";
  missing.status = 1;
  cases.push_back(missing);
  // An input that cannot be read: the failure report, and status 2.
  Case held = check("check_with_a_held_replacement_file", PairRebuilt());
  held.held = {"a_00.msg.z"};
  held.err = Report("EFOpenError", CannotOpen("a_00.msg.z", SystemError::kHeld));
  held.status = 2;
  cases.push_back(held);
  return cases;
}

std::vector<Case> EntriesCases() {
  std::vector<Case> cases;
  std::string five = OldArchive(kHeaderWord, {{0x30, 0}, {0x38, 1}, {0, 2}, {0x40, 3}, {0x48, 4}}, 0x50);
  auto unpack = [&](const std::string& name, const std::string& list) {
    Case c = With(name, Tool::kFsdunpack, {"--entries", list, "a.fsd"}, {{"a.fsd", five}});
    c.no_new_dir = true;
    return c;
  };
  std::string listing = Listing({{0, 2}, {0x30, 8}, {0x38, 8}, {0x40, 8}, {0x48, 8}});
  Case some = unpack("unpack_some_entries", "01,03-4");
  some.out = listing + "3 files written, 0 kept.\r\nDone.\r\n";
  some.written = {{"a_01.msg.z", five.substr(0x38, 8)},
                  {"a_03.msg.z", five.substr(0x40, 8)},
                  {"a_04.msg.z", five.substr(0x48, 8)}};
  cases.push_back(some);
  Case outside = unpack("unpack_an_entry_not_in_the_table", "04-05");
  outside.err = Report("ERangeError",
                       "Entry 05 is not in the table of \"a.fsd\", whose entries are 00 to 04",
                       Tool::kFsdunpack);
  cases.push_back(outside);
  Case no_data = unpack("unpack_an_entry_without_data", "1-3");
  no_data.err = Report("ERangeError", "Entry 02 of \"a.fsd\" has no data to take out",
                       Tool::kFsdunpack);
  cases.push_back(no_data);
  // Read with the other arguments, before the archives.
  Case malformed = unpack("unpack_a_list_that_is_no_list", "1,0G");
  malformed.no_banner = true;
  malformed.err = Report("EConvertError",
                         "\"0G\" is no entry index or range of them, such as 0A or 10-1F",
                         Tool::kFsdunpack);
  cases.push_back(malformed);
  return cases;
}

// A dry run makes no folder, where the rebuild would make "new" beside an
// archive given by its full path, and leaves no temporary file anywhere.
TEST(DryRun, MakesNoFolder) {
  ScratchDir dir;
  WriteBytes(dir / "pack/a.fsd", Pair());
  std::string path = (dir / "pack" / "a.fsd").u8string();
  RunResult result = RunProgram(ToolPath(), {"--dry-run", path}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "pack/new"));
  size_t names = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    (void)entry;
    ++names;
  }
  EXPECT_EQ(names, 2u);  // pack and pack/a.fsd
}

INSTANTIATE_TEST_SUITE_P(List, EndToEnd, testing::ValuesIn(ListCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(DryRun, EndToEnd, testing::ValuesIn(DryRunCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Check, EndToEnd, testing::ValuesIn(CheckCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Entries, EndToEnd, testing::ValuesIn(EntriesCases()), CaseName);

}  // namespace
