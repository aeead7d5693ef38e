// The advice after a failure where the e2e tests cannot stage the fault: a
// full or read-only disk, no right to write, a file that shrank meanwhile.

#include "app/hints.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// One failure to give advice on, with the lines FailureHints should return for it.
struct HintCase {
  const char* name;
  ErrorKind kind;
  const char* file;  // the file the failure names, below the directory; "" none
  SystemError error;
  bool rebuilds;
  // "{dir}" for the directory with a separator after it, "{folder}" without
  std::vector<std::string> hint;
  const char* entries = "";  // --entries
};

// Each search resumes after the text just put in, so a `to` that contains `from` is not scanned
// again; with "/" for both, the loop still ends.
std::string ReplaceEvery(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Each case builds a Failure for a file in the scratch folder. It compares FailureHints' lines
// with the expected ones once "/", "{dir}" and "{folder}" are made native.
TEST(FailureHints, TellWhatWentWrongAndWhatToDo) {
  const HintCase cases[] = {
      // The new archive: the table, 8 bytes at 32, 100 KiB of a_01.msg.z at 48.
      {"disk full in new", ErrorKind::EWriteError, "new/a.fsd", SystemError::kDiskFull, true,
       {"The disk that holds the folder {dir}new is full.",
        "The new archive needs about 101 KiB: free space there and run again."}},
      {"disk full beside the archive", ErrorKind::EWriteError, "a_01.msg.z",
       SystemError::kDiskFull, false,
       {"The disk that holds the folder {folder} is full.",
        "The entries need about 300 KiB: free space there and run again."}},
      {"disk full, some entries", ErrorKind::EFCreateError, "a_00.msg.z", SystemError::kDiskFull,
       false,
       {"The disk that holds the folder {folder} is full.",
        "The entries need about 1 KiB: free space there and run again."},
       "00"},
      {"file size limit", ErrorKind::EWriteError, "new/a.fsd", SystemError::kFileTooLarge, true,
       {"{dir}new/a.fsd grew past the largest file allowed here:",
        "a limit such as ulimit -f, or the file system's. Raise it, or use another disk."}},
      {"read-only disk", ErrorKind::EFCreateError, "new/a.fsd", SystemError::kReadOnly, true,
       {"The folder {dir}new is on a disk that takes no writes (read-only)."}},
      {"no right to write in the folder", ErrorKind::EFCreateError, "new/a.fsd",
       SystemError::kAccessDenied, true,
       {"You may not write in the folder {dir}new.",
        "Give yourself that right, or work in a folder of your own."}},
      {"no right to write a file there", ErrorKind::EFCreateError, "new/b.fsd",
       SystemError::kAccessDenied, true,
       {"You have no right to write {dir}new/b.fsd, which is there already.",
        "Remove it, or give yourself that right."}},
      {"no right to make the folder new", ErrorKind::EFCreateError, "none/new/a.fsd",
       SystemError::kAccessDenied, true,
       {"You may not write in the folder {folder}.",
        "Give yourself that right, or work in a folder of your own."}},
      {"replacement file shrank", ErrorKind::EReadError, "a_01.msg.z", SystemError::kDiskFull,
       true,
       {"{dir}a_01.msg.z is the replacement file of entry 01.",
        "It shrank while it was read: another program changed it meanwhile.",
        "Run again once that is done."}},
      {"no right to read a replacement file", ErrorKind::EFOpenError, "a_00.msg.z",
       SystemError::kAccessDenied, true,
       {"{dir}a_00.msg.z is the replacement file of entry 00.",
        "You have no right to read it: give yourself that right, or move it away."}},
      {"a name that only looks like a replacement file", ErrorKind::EFOpenError, "a_0.msg.z",
       SystemError::kAccessDenied, true,
       {"You have no right to read {dir}a_0.msg.z: give yourself that right."}},
      {"no right to look into a folder", ErrorKind::EFOpenError, "none/b.fsd",
       SystemError::kAccessDenied, true,
       {"You have no right to look into the folder {dir}none."}},
      {"archive shrank", ErrorKind::EReadError, "a.fsd", SystemError::kDiskFull, true,
       {"{dir}a.fsd shrank while it was read: another program changed it meanwhile.",
        "Run again once that is done."}},
      {"new archive past 4 GiB", ErrorKind::ERangeError, "", SystemError::kDiskFull, true,
       {"The new archive would pass 4 GiB, which the offsets of its table cannot reach.",
        "Replace fewer entries, or with smaller files."}},
  };
  // Files the cases name, made once for all of them; the folder "none" is never made, so paths
  // below it name a missing folder.
  ScratchDir dir;
  // A whole archive of 300 KiB: two entries, the second long.
  std::string archive_bytes(300 * 1024, 'x');
  // Only the first 24 bytes are replaced; the rest stays as "x" filler, so the file keeps its 300
  // KiB.
  archive_bytes.replace(0, 24, std::string("\x02\0\0\0\0\0\0\0\x18\0\0\0\0\0\0\0\x20\0\0\0\0\0\0\0",
                                           24));
  WriteBytes(dir / "a.fsd", archive_bytes);
  WriteBytes(dir / "a_01.msg.z", std::string(100 * 1024, 'r'));
  // For the case whose name only looks like a replacement file; a_01.msg.z above is a 100 KiB
  // replacement file.
  WriteBytes(dir / "a_0.msg.z", "near");
  // Makes the folder new, with a file already in it for the case that names new/b.fsd.
  WriteBytes(dir / "new/b.fsd", "there");
  // The archive's own path is base plus "a.fsd", as passed to FailureHints below.
  std::string base = dir.path().string() + kPathSeparator;
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case fills in the path and the system error it needs; a case with an empty file name
    // keeps the path given here.
    Failure failure{c.kind, "report", nullptr, "", 0, FailureCause::kOther};
    // Case paths are written with "/" and turned into the native separator, to match the paths
    // FailureHints reports.
    if (*c.file != '\0') failure.path = base + ReplaceEvery(c.file, "/", kPathSeparator);
    // Shrinking and running past 4 GiB come with no system error.
    if (c.kind != ErrorKind::EReadError && c.kind != ErrorKind::ERangeError)
      failure.system_error = CodeOf(c.error);
    std::vector<std::string> expected;
    for (const std::string& line : c.hint) {
      // The separator is replaced before "{dir}" and "{folder}" are, so the directory's own
      // separators are left alone.
      std::string native = ReplaceEvery(line, "/", kPathSeparator);
      expected.push_back(
          ReplaceEvery(ReplaceEvery(native, "{dir}", base), "{folder}", dir.path().string()));
    }
    // The "disk full, some entries" case selects only entry 00, and its hint asks for about 1 KiB
    // instead of the 300 KiB of all entries.
    EntrySelection selection = *c.entries ? ParseEntryList(c.entries) : EntrySelection();
    // The second argument is built from the archive's path, c.rebuilds and the selection.
    EXPECT_EQ(FailureHints(failure, {base + "a.fsd", c.rebuilds, selection}), expected);
  }
}

TEST(FailureHints, AreLeftOutWhereTheFilesHaveGone) {
  // The archive went away after the failure: no advice, and no failure.
  ScratchDir dir;
  // gone.fsd is never written, so the archive the failure names does not exist.
  std::string archive = dir.path().string() + kPathSeparator + "gone.fsd";
  Failure failure{ErrorKind::EReadError, "report", nullptr, archive, 0, FailureCause::kOther};
  // FailureHints must return an empty list here rather than fail.
  EXPECT_EQ(FailureHints(failure, {archive, true, EntrySelection()}),
            std::vector<std::string>{});
}

// From the cases: the name itself is left out and a match in other case comes first. Names one
// edit away come before those two away, and ties go in byte order ("daata" before "dta"); three
// edits, as abcd.fsd needs, is too far.
TEST(CloseNames, OtherCaseFirstThenOneOrTwoOff) {
  struct {
    const char* name;
    std::vector<std::string> names;
    std::vector<std::string> close;
  } cases[] = {
      {"data.fsd", {"data.fsd", "Data.fsd", "dta.fsd", "daata.fsd", "other.fsd"},
       {"Data.fsd", "daata.fsd", "dta.fsd"}},
      {"a.fsd", {"abc.fsd", "ab.fsd", "abcd.fsd"}, {"ab.fsd", "abc.fsd"}},
      {"x9.fsd", {"x1.fsd", "x2.fsd", "x3.fsd", "x4.fsd"}, {"x1.fsd", "x2.fsd", "x3.fsd"}},
      {"game.fsd", {"music.fsd"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At most three names come back, which the x9.fsd case reaches: x4.fsd is dropped.
    EXPECT_EQ(CloseNames(c.name, c.names, 3), c.close);
  }
}

}  // namespace
