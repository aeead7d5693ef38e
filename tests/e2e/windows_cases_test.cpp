// What only Windows shows: its own command-line splitting, backslash paths
// and files held by another process.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "archive/hex.h"
#include "e2e/harness.h"
#include "platform/wide_win32.h"
#include "support/archive_builder.h"

namespace {

constexpr uint32_t kHeaderWord = 0xBEEF;

std::string SmallArchive() { return OldArchive(kHeaderWord, {{0x10, 1}}, 0x20); }

Case Small(const std::string& name, const std::string& path) {
  Case c;
  c.name = name;
  c.files = {{path, SmallArchive()}};
  c.options.raw_command_line = path;
  c.out = Listing({{0x10, 0x10}}) + "Done.\r\n";
  c.written = {{"new/" + path, SmallArchive()}};
  return c;
}

std::vector<Case> AllCases() {
  Case nested = Small("backslash_path_goes_below_new", "pack/data.fsd");
  nested.options.raw_command_line = "pack\\data.fsd";
  nested.files.push_back({"pack/data_00.msg.z", "BACKSLASH"});
  nested.setup = [](const ScratchDir& dir) {
    std::filesystem::create_directories(dir / "new/pack");
  };
  nested.written = {{"new/pack/data.fsd", Table(kHeaderWord, {{0x10, 1}}) + "BACKSLASH"}};

  Case quoted = Small("quoted_argument_with_blanks", "my data.fsd");
  quoted.options.raw_command_line = "  \"my data.fsd\"  \"\"  ";

  Case empty = Small("only_an_empty_pair_of_quotes", "a.fsd");
  empty.options.raw_command_line = "\"\"";
  empty.out = "Give me a archive!\r\n";
  empty.written = {};

  Case held = Small("archive_held_by_another_process", "a.fsd");
  held.held = {"a.fsd"};
  held.out = "";
  held.err = Report("EFOpenError", CannotOpen("a.fsd", SystemError::kHeld));
  held.written = {};

  Case closed_pipe = Small("stdout_to_a_closed_pipe", "a.fsd");
  closed_pipe.options.stdout_to = StdoutTo::kClosedPipe;
  closed_pipe.err = Report("EInOutError", "I/O error 232");
  // The listing goes out before the new archive takes its name: it does not.
  closed_pipe.written = {};
  // The new archive's name reaches a replacement file: refused before
  // anything is written, as it always was.
  Case linked = Small("new_archive_is_a_hard_link_to_a_replacement", "a.fsd");
  linked.files.push_back({"a_00.msg.z", "precious"});
  linked.setup = [](const ScratchDir& dir) {
    std::filesystem::create_hard_link(dir / "a_00.msg.z", dir / "new/a.fsd");
  };
  linked.out = "";
  linked.err = Report("EFCreateError", CannotCreate("new/a.fsd", SystemError::kHeld));
  linked.written = {};

  // A device reads as empty and is no archive.
  Case device = Small("archive_is_a_device", "a.fsd");
  device.options.raw_command_line = "NUL";
  device.out = "";
  device.err = Report("EFOpenError",
                      "Cannot open file \"\\\\.\\NUL\". " + TextOf(SystemError::kNotAFile));
  device.written = {};
  // fsdunpack splits the line by the same rule and writes beside the archive.
  Case unpack = Small("unpack_backslash_path_with_blanks", "my pack/data.fsd");
  unpack.tool = Tool::kFsdunpack;
  unpack.options.raw_command_line = "\"my pack\\data.fsd\" \"\"";
  unpack.no_new_dir = true;
  unpack.out = Listing({{0x10, 0x10}}) + "1 file written, 0 kept.\r\nDone.\r\n";
  unpack.written = {{"my pack/data_00.msg.z", SmallArchive().substr(0x10)}};
  return {nested, quoted, empty, held, closed_pipe, linked, device, unpack};
}

// Names in any script and paths of any length, as a user types them: the
// command line arrives wide and every file call takes the name whole.
Case Named(const std::string& name, Tool tool, const std::string& directory,
           const std::string& leaf) {
  std::string archive = directory + "/" + leaf + ".fsd";
  std::string replacement = directory + "/" + leaf + "_00.msg.z";
  Case c = Small(name, archive);
  c.tool = tool;
  std::string typed = archive;
  for (char& ch : typed)
    if (ch == '/') ch = '\\';
  c.options.raw_command_line = "\"" + typed + "\"";
  if (tool == Tool::kFsdpack) {
    c.files.push_back({replacement, "REPLACED"});
    c.setup = [directory](const ScratchDir& dir) {
      std::filesystem::create_directories(dir / ("new/" + directory));
    };
    c.written = {{"new/" + archive, Table(kHeaderWord, {{0x10, 1}}) + "REPLACED"}};
  } else {
    c.no_new_dir = true;
    c.out = Listing({{0x10, 0x10}}) + "1 file written, 0 kept.\r\nDone.\r\n";
    c.written = {{replacement, SmallArchive().substr(0x10)}};
  }
  return c;
}

std::string LongDirectory() {
  // Nested ASCII folders: with the scratch directory in front, the full
  // path is far longer than 260 characters.
  std::string directory = "mods";
  while (directory.size() < 280) directory += "/nested_folder_of_a_mod";
  return directory;
}

std::vector<Case> NameCases() {
  const std::string kJapanese = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF";  // データ
  const std::string kCyrillic = "\xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2";  // Архив
  const std::string kEmoji = "\xF0\x9F\x8E\xAE";  // a game controller, beyond the BMP
  const std::string kFolder = "\xE7\xBF\xBB\xE8\xA8\xB3 \xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";  // 翻訳 папка
  std::vector<Case> cases = {
      Named("japanese_archive", Tool::kFsdpack, kFolder, kJapanese),
      Named("cyrillic_archive", Tool::kFsdpack, kFolder, kCyrillic),
      Named("emoji_archive", Tool::kFsdpack, kFolder + "/" + kEmoji, kEmoji + kJapanese),
      Named("unpack_japanese_archive", Tool::kFsdunpack, kFolder, kJapanese),
      Named("long_path", Tool::kFsdpack, LongDirectory(), "data"),
      Named("unpack_long_path", Tool::kFsdunpack, LongDirectory(), "data"),
  };
  // The report names the file in full, through the console's code page.
  Case failing = Named("failure_report_with_a_japanese_name", Tool::kFsdpack, kFolder, kJapanese);
  failing.setup = nullptr;
  failing.out = "";
  failing.err = Report("EFCreateError",
                       CannotCreate("new/" + kFolder + "/" + kJapanese + ".fsd",
                                    SystemError::kPathNotFound));
  failing.written = {};
  cases.push_back(failing);
  return cases;
}

// A program of the test's that runs beside the tool until it is ended.
class Background {
 public:
  // Where its output goes.
  enum class Output {
    kAwaitReady,  // a pipe: the constructor returns once it has a first line
    kNowhere,
    kUnread,      // a pipe nobody reads: once it is full, the program waits
  };
  // Starts `program` with `arguments` in `directory`.
  Background(const std::string& program, const std::string& arguments,
             const std::filesystem::path& directory, Output output) {
    bool await_ready = output == Output::kAwaitReady;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (output != Output::kNowhere) {
      if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("pipe");
      SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    } else {
      write_end = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherit, OPEN_EXISTING, 0, nullptr);
    }
    std::wstring line = Widen("\"" + program + "\" " + arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    bool started = CreateProcessW(Widen(program).c_str(), &line[0], nullptr, nullptr, TRUE, 0,
                                  nullptr, directory.c_str(), &startup, &process_);
    CloseHandle(write_end);
    if (!started) throw std::runtime_error("cannot start " + program);
    char byte = 0;
    DWORD got = 0;
    while (await_ready && byte != '\n' && ReadFile(read_end, &byte, 1, &got, nullptr) && got == 1) {
    }
    output_ = read_end;
  }
  ~Background() {
    End();
    if (output_ != nullptr) CloseHandle(output_);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Ends it at once, as Task Manager or a closed console window would.
  void End() {
    TerminateProcess(process_.hProcess, 255);
    WaitForSingleObject(process_.hProcess, INFINITE);
  }

 private:
  PROCESS_INFORMATION process_ = {};
  HANDLE output_ = nullptr;
};

std::string NativeDirectory(const ScratchDir& dir) { return dir.path().u8string(); }

// An archive of `count` entries of `size` bytes, and what each entry's
// file must hold.
std::string ArchiveOf(uint32_t count, uint32_t size, std::map<std::string, std::string>* files) {
  std::vector<Slot> slots;
  uint32_t table_end = 8 + 8 * count;
  for (uint32_t i = 0; i < count; ++i) slots.push_back({table_end + i * size, i});
  std::string old = OldArchive(kHeaderWord, slots, table_end + count * size);
  (*files)["a.fsd"] = old;
  for (uint32_t i = 0; i < count; ++i)
    (*files)["a_" + FormatHex(i, 2) + ".msg.z"] = old.substr(slots[i].offset, size);
  return old;
}

// Antivirus, indexers and sync clients open each file the moment it
// appears or changes, without sharing, and hold it for a moment. fsdunpack
// finishes beside them exactly as alone: every file whole, nothing else
// left in the folder.
TEST(HeldForAMoment, UnpackBesideProgramsThatOpenNewFiles) {
  constexpr uint32_t kEntries = 2000;
  struct {
    const char* mode;  // each file a change notification names; each new file
  } holders[] = {{"notify"}, {"new"}};
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.mode);
    ScratchDir dir;
    std::map<std::string, std::string> expected;
    WriteBytes(dir / "a.fsd", ArchiveOf(kEntries, 300, &expected));
    RunResult result;
    {
      Background hold(FSDPACK_HOLDER_EXECUTABLE,
                      std::string(holder.mode) + " \"" + NativeDirectory(dir) + "\" \"\" 100",
                      dir.path(), Background::Output::kAwaitReady);
      result = RunProgram(ToolPath(Tool::kFsdunpack), {"a.fsd"}, dir.path());
    }
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    std::string tail = "2000 files written, 0 kept.\r\nDone.\r\n";
    ASSERT_GE(result.out.size(), tail.size());
    EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
    EXPECT_TRUE(SnapshotFiles(dir.path()) == expected) << "a file differs, or another is there";
  }
}

// fsdpack beside a program that opens every replacement file in turn for
// 20 ms: the new archive is the one it writes alone.
TEST(HeldForAMoment, PackBesideAProgramThatHoldsReplacementFiles) {
  constexpr uint32_t kEntries = 300;
  std::map<std::string, std::string> files;
  ArchiveOf(kEntries, 40, &files);
  for (auto& [name, bytes] : files)
    if (name != "a.fsd") bytes = "REPLACED " + name;
  RunResult results[2];
  std::string archives[2];
  for (int held = 0; held < 2; ++held) {
    ScratchDir dir;
    for (const auto& [name, bytes] : files) WriteBytes(dir / name, bytes);
    std::filesystem::create_directory(dir / "new");
    if (held) {
      Background hold(FSDPACK_HOLDER_EXECUTABLE,
                      "cycle \"" + NativeDirectory(dir) + "\" .msg.z 20", dir.path(),
                      Background::Output::kAwaitReady);
      results[held] = RunProgram(ToolPath(), {"a.fsd"}, dir.path());
    } else {
      results[held] = RunProgram(ToolPath(), {"a.fsd"}, dir.path());
    }
    archives[held] = ReadBytes(dir / "new/a.fsd");
  }
  EXPECT_EQ(results[1].err, "");
  EXPECT_EQ(results[1].status, 0);
  EXPECT_EQ(results[1].out, results[0].out);
  EXPECT_TRUE(archives[1] == archives[0]) << "the new archives differ";
}

// fsdpack gives its new archive the name that an earlier run's holds, while
// a program opens the files of "new" one after another for 20 ms each: a
// hold it meets is waited out, and the new archive is in place.
TEST(HeldForAMoment, PackReplacesANewArchiveAProgramHolds) {
  ScratchDir dir;
  std::string old = OldArchive(kHeaderWord, {{0x10, 1}}, 0x20);
  WriteBytes(dir / "a.fsd", old);
  WriteBytes(dir / "new/a.fsd", "the new archive of an earlier run");
  for (int other = 0; other < 4; ++other)
    WriteBytes(dir / ("new/other" + std::to_string(other) + ".fsd"), "another archive");
  WriteBytes(dir / "a_00.msg.z", "REPLACED");
  RunResult result;
  {
    Background hold(FSDPACK_HOLDER_EXECUTABLE,
                    "cycle \"" + NativeDirectory(dir) + "\\new\" .fsd 20", dir.path(),
                    Background::Output::kAwaitReady);
    result = RunProgram(ToolPath(), {"a.fsd"}, dir.path());
  }
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadBytes(dir / "new/a.fsd"), Table(kHeaderWord, {{0x10, 1}}) + "REPLACED");
  std::map<std::string, std::string> left = SnapshotFiles(dir.path());
  EXPECT_EQ(left.size(), 7u) << "a temporary file is left";
}

// A hold that lasts is no moment: the run fails as it always did, once the
// wait of about two seconds is over.
TEST(HeldForAMoment, AHoldThatLastsStillFails) {
  Case held = Small("replacement_held_for_good", "a.fsd");
  held.files.push_back({"a_00.msg.z", "REPLACED"});
  held.held = {"a_00.msg.z"};
  held.out = Listing({{0x10, 0x10}});
  held.err = Report("EFOpenError", CannotOpen("a_00.msg.z", SystemError::kHeld));
  held.written = {};
  ULONGLONG start = GetTickCount64();
  CheckCase(held);
  ULONGLONG took = GetTickCount64() - start;
  EXPECT_GE(took, 1500u);
  EXPECT_LT(took, 10000u);
}

// A hold of the run's own is no moment: an archive whose name has no
// lower-case ".fsd" is its every entry's replacement file, held by the run
// itself, and the run fails at its first entry at once, whatever number of
// entries are read ahead.
TEST(HeldForAMoment, TheRunsOwnHoldIsNoMoment) {
  std::vector<Slot> slots;
  for (uint32_t i = 0; i < 40; ++i) slots.push_back({8 + 8 * 40 + 16 * i, i});
  std::string old = OldArchive(kHeaderWord, slots, 8 + 8 * 40 + 16 * 40);
  Case own;
  own.name = "archive_named_without_lower_case_fsd";
  own.files = {{"DATA.FSD", old}};
  own.arguments = {"DATA.FSD"};
  std::vector<std::pair<uint32_t, uint32_t>> lines;
  for (const Slot& slot : slots) lines.push_back({slot.offset, 16});
  own.out = Listing(lines);
  own.err = Report("EFOpenError", CannotOpen("DATA.FSD", SystemError::kHeld));
  ULONGLONG start = GetTickCount64();
  CheckCase(own);
  EXPECT_LT(GetTickCount64() - start, 1500u) << "the run waited for its own hold";
}

// An extraction ended from outside (Ctrl-C, a closed window, Task Manager)
// leaves the files it named, each whole, and no temporary file.
TEST(Interrupted, EndedExtractionLeavesNoTemporaryFile) {
  constexpr uint32_t kEntries = 20000;
  ScratchDir dir;
  std::map<std::string, std::string> entries;
  WriteBytes(dir / "a.fsd", ArchiveOf(kEntries, 64, &entries));
  {
    Background unpack(ToolPath(Tool::kFsdunpack), "a.fsd", dir.path(),
                      Background::Output::kNowhere);
    // Ended once a few hundred files are named, in the middle of the run.
    for (int waited = 0; waited < 60000; waited += 10) {
      size_t named = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++named;
      }
      if (named > 300) break;
      Sleep(10);
    }
    unpack.End();
  }
  std::map<std::string, std::string> left = SnapshotFiles(dir.path());
  EXPECT_GT(left.size(), 100u);
  EXPECT_LT(left.size(), size_t{kEntries}) << "the run was not ended in the middle";
  for (const auto& [name, bytes] : left) {
    auto entry = entries.find(name);
    if (entry == entries.end())
      ADD_FAILURE() << "left behind: " << name << ", " << bytes.size() << " bytes";
    else
      EXPECT_TRUE(bytes == entry->second) << name << " is not whole";
  }
}

// A rebuild ended from outside leaves the new archive's name as it was,
// absent or an earlier run's archive, and no temporary file: the run is
// ended while its listing waits on a pipe nobody reads.
TEST(Interrupted, EndedRebuildLeavesTheNameAsItWas) {
  constexpr uint32_t kSlots = 20000;
  std::vector<Slot> slots(kSlots, Slot{0, 0});
  slots.back() = {8 + 8 * kSlots, 7};
  std::string old = OldArchive(kHeaderWord, slots, 8 + 8 * kSlots + 100);
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier archive" : "no earlier archive");
    ScratchDir dir;
    WriteBytes(dir / "a.fsd", old);
    std::filesystem::create_directory(dir / "new");
    if (earlier) WriteBytes(dir / "new/a.fsd", "the new archive of an earlier run");
    std::map<std::string, std::string> before = SnapshotFiles(dir.path());
    {
      Background pack(ToolPath(), "a.fsd", dir.path(), Background::Output::kUnread);
      Sleep(1000);
      pack.End();
    }
    EXPECT_TRUE(SnapshotFiles(dir.path()) == before) << "a file was left or changed";
    size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "new")) {
      (void)entry;
      ++names;
    }
    EXPECT_EQ(names, earlier ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, EndToEnd, testing::ValuesIn(AllCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(WindowsNames, EndToEnd, testing::ValuesIn(NameCases()), CaseName);

}  // namespace
