// Runs that only POSIX systems can stage: links that make two names one file,
// standard handles that fail, a file size limit that makes writes come back
// short.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "archive/hex.h"
#include "e2e/harness.h"
#include "support/archive_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kHeaderWord = 0xCAFE;

std::string SmallArchive() { return OldArchive(kHeaderWord, {{0x10, 1}}, 0x20); }

Case Small(const std::string& name) {
  Case c;
  c.name = name;
  c.files = {{"a.fsd", SmallArchive()}};
  c.arguments = {"a.fsd"};
  c.out = Listing({{0x10, 0x10}}) + "Done.\r\n";
  c.written = {{"new/a.fsd", SmallArchive()}};
  return c;
}

// The old archive stays as it was whichever way the new name reaches it.
Case NewNameIsTheOldArchive(const std::string& name,
                            std::function<void(const ScratchDir&)> link) {
  Case c = Small(name);
  c.setup = std::move(link);
  c.out = "";
  c.err = Report("EFCreateError", CannotCreate("new/a.fsd", SystemError::kHeld));
  c.written = {};
  return c;
}

Case ReplacementIsHeld(const std::string& name, const std::string& target) {
  Case c = Small(name);
  c.setup = [target](const ScratchDir& dir) {
    fs::create_symlink(target, dir / "a_00.msg.z");
  };
  c.out = Listing({{0x10, 0x10}});
  c.err = Report("EFOpenError", CannotOpen("a_00.msg.z", SystemError::kHeld));
  c.written = {};
  return c;
}

// The new archive's name reaches a replacement file: it is refused before
// anything is emptied or written, whichever lookup finds the names.
Case NewArchiveIsAReplacement(const std::string& name, const std::string& archive,
                              const std::string& replacement, const std::string& content,
                              bool hard_link) {
  Case c = Small(name);
  c.files = {{archive, SmallArchive()}, {replacement, content}};
  c.arguments = {archive};
  c.setup = [=](const ScratchDir& dir) {
    fs::path created = dir / ("new/" + archive);
    fs::create_directories(created.parent_path());
    if (hard_link)
      fs::create_hard_link(dir / replacement, created);
    else
      fs::create_symlink(fs::relative(dir / replacement, created.parent_path()), created);
  };
  c.out = "";
  c.err = Report("EFCreateError", CannotCreate("new/" + archive, SystemError::kHeld));
  c.written = {};
  return c;
}

// What is no regular file is neither read as an archive nor copied as a
// replacement: it fails to open, before anything is read from it.
Case NotAFile(const std::string& name, const std::string& path,
              std::function<void(const fs::path&)> make) {
  Case c = Small(name);
  c.setup = [=](const ScratchDir& dir) {
    fs::remove(dir / path);
    make(dir / path);
  };
  c.err = Report("EFOpenError", CannotOpen(path, SystemError::kNotAFile));
  if (path == "a.fsd") {
    c.out = "";
    c.written = {};
  } else {
    c.out = Listing({{0x10, 0x10}});
    c.written = {};
  }
  return c;
}

void MakeFifo(const fs::path& path) {
  if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
}

void MakeSocket(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string name = path.string();
  if (name.size() >= sizeof address.sun_path) throw std::runtime_error("socket path");
  memcpy(address.sun_path, name.c_str(), name.size() + 1);
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("bind");
  close(fd);
}

void LinkToDevZero(const fs::path& path) { fs::create_symlink("/dev/zero", path); }

Case Unpack(const std::string& name, const std::string& old) {
  Case c;
  c.name = name;
  c.tool = Tool::kFsdunpack;
  c.files = {{"a.fsd", old}};
  c.arguments = {"a.fsd"};
  c.no_new_dir = true;
  return c;
}

// A name that exists in any form is kept, unopened: a link that leads
// nowhere, and a FIFO, which opening would wait on.
Case UnpackKeepsLinksAndFifos() {
  Case c = Unpack("unpack_keeps_links_and_fifos",
                  OldArchive(kHeaderWord, {{0x18, 1}, {0x20, 2}, {0x28, 3}}, 0x30));
  c.setup = [](const ScratchDir& dir) {
    fs::create_symlink("missing", dir / "a_00.msg.z");
    MakeFifo(dir / "a_02.msg.z");
  };
  c.out = Listing({{0x18, 8}, {0x20, 8}, {0x28, 8}}) + "1 file written, 2 kept.\r\nDone.\r\n";
  c.written = {{"a_01.msg.z", c.files[0].bytes.substr(0x20, 8)}};
  return c;
}

// A file that does not fit is not left behind in part: the files before it
// stay, complete, and none is named after it.
Case UnpackDiskFull() {
  std::string old = OldArchive(kHeaderWord, {{0x20, 1}, {0x28, 2}, {0x3000, 3}}, 0x3010);
  Case c = Unpack("unpack_disk_full", old);
  c.out = Listing({{0x20, 8}, {0x28, 0x2FD8}, {0x3000, 0x10}});
  c.err = Report("EWriteError", "Stream write error", Tool::kFsdunpack);
  c.written = {{"a_00.msg.z", old.substr(0x20, 8)}};
  c.options.file_size_limit = 0x1800;
  return c;
}

// A large entry goes through the kernel's copy, which fails the same way.
Case DiskFullInALargeCopy() {
  constexpr uint32_t kSize = 3 << 20;
  std::string old = OldArchive(kHeaderWord, {{0x10, 1}}, kSize);
  Case c;
  c.name = "disk_full_in_a_large_copy";
  c.files = {{"a.fsd", old}};
  c.arguments = {"a.fsd"};
  c.out = Listing({{0x10, kSize - 0x10}});
  c.err = Report("EWriteError", "Stream write error");
  c.options.file_size_limit = 1 << 20;
  return c;
}

Case DiskFull() {
  // Three 4 KiB blocks and room for six of the twelve kilobytes: the write
  // that crosses the limit fails, and the new archive goes with it.
  std::string old = OldArchive(kHeaderWord, {{0x20, 1}, {0x1000, 2}, {0x2000, 3}}, 0x3000);
  Case c;
  c.name = "disk_full_while_writing";
  c.files = {{"a.fsd", old}};
  c.arguments = {"a.fsd"};
  c.out = Listing({{0x20, 0xFE0}, {0x1000, 0x1000}, {0x2000, 0x1000}});
  c.err = Report("EWriteError", "Stream write error");
  c.options.file_size_limit = 0x1800;
  return c;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases = {
      NewNameIsTheOldArchive("new_is_a_link_to_the_current_directory",
                             [](const ScratchDir& dir) {
                               fs::remove(dir / "new");
                               fs::create_directory_symlink(".", dir / "new");
                             }),
      NewNameIsTheOldArchive("new_archive_is_a_hard_link_to_the_old",
                             [](const ScratchDir& dir) {
                               fs::create_hard_link(dir / "a.fsd", dir / "new/a.fsd");
                             }),
      ReplacementIsHeld("replacement_links_to_the_old_archive", "a.fsd"),
      DiskFull(),
      DiskFullInALargeCopy(),
      NewArchiveIsAReplacement("new_archive_is_a_link_to_a_replacement", "a.fsd",
                               "a_00.msg.z", "precious\n", false),
      NewArchiveIsAReplacement("new_archive_is_a_hard_link_to_a_replacement", "a.fsd",
                               "a_00.msg.z", "precious\n", true),
      NewArchiveIsAReplacement("new_archive_is_a_hard_link_to_an_empty_replacement",
                               "a.fsd", "a_00.msg.z", "", true),
      NewArchiveIsAReplacement("new_archive_is_a_link_to_a_replacement_found_by_name",
                               "x.fsd/y.fsd", "x_00.msg.z/y_00.msg.z", "precious", false),
      NotAFile("replacement_is_a_fifo", "a_00.msg.z", MakeFifo),
      NotAFile("replacement_is_a_link_to_dev_zero", "a_00.msg.z", LinkToDevZero),
      NotAFile("replacement_is_a_socket", "a_00.msg.z", MakeSocket),
      NotAFile("archive_is_a_fifo", "a.fsd", MakeFifo),
      NotAFile("archive_is_a_link_to_dev_zero", "a.fsd", LinkToDevZero),
      UnpackKeepsLinksAndFifos(),
      UnpackDiskFull(),
  };

  // A replacement that links to the new archive as it was before this run:
  // emptying it would destroy that file, so the run is refused before, in
  // a directory listed as one and in one whose names are tested one by one.
  for (std::string archive : {std::string("a.fsd"), std::string("x.fsd/y.fsd")}) {
    std::string replacement = archive == "a.fsd" ? "a_00.msg.z" : "x_00.msg.z/y_00.msg.z";
    Case linked = Small(archive == "a.fsd"
                            ? "replacement_links_to_an_existing_new_archive_listed"
                            : "replacement_links_to_an_existing_new_archive_name_by_name");
    linked.files = {{archive, SmallArchive()}, {"new/" + archive, "precious data"}};
    linked.arguments = {archive};
    linked.setup = [=](const ScratchDir& dir) {
      fs::create_directories((dir / replacement).parent_path());
      fs::create_symlink(dir / ("new/" + archive), dir / replacement);
    };
    linked.out = "";
    linked.err = Report("EFCreateError", CannotCreate("new/" + archive, SystemError::kHeld));
    linked.written = {};
    cases.push_back(linked);
  }

  // A replacement name that links to where the new archive goes leads
  // nowhere during the run, as the new archive has no name until it is
  // whole: the entry keeps its data.
  Case ahead = Small("replacement_links_to_the_new_archive");
  ahead.setup = [](const ScratchDir& dir) {
    fs::create_symlink("new/a.fsd", dir / "a_00.msg.z");
  };
  cases.push_back(ahead);

  // A link where the new archive goes is replaced by it, and what the link
  // led to stays as it was: another archive's replacement file, another
  // archive of the run (either order), a file outside any folder "new".
  struct LinkAtTheName {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(const ScratchDir&)> make;
  } links[] = {
      {"new_archive_name_is_a_hard_link_to_a_later_archives_replacement",
       {"a.fsd", "b.fsd"},
       [](const ScratchDir& dir) { fs::create_hard_link(dir / "b_00.msg.z", dir / "new/a.fsd"); }},
      {"new_archive_name_is_a_hard_link_to_a_later_archive",
       {"a.fsd", "b.fsd"},
       [](const ScratchDir& dir) { fs::create_hard_link(dir / "b.fsd", dir / "new/a.fsd"); }},
      {"new_archive_name_is_a_link_to_a_later_archive",
       {"a.fsd", "b.fsd"},
       [](const ScratchDir& dir) { fs::create_symlink("../b.fsd", dir / "new/a.fsd"); }},
      {"new_archive_name_is_a_link_to_an_earlier_archive",
       {"b.fsd", "a.fsd"},
       [](const ScratchDir& dir) { fs::create_symlink("../b.fsd", dir / "new/a.fsd"); }},
      {"new_archive_name_is_a_link_to_a_file_elsewhere",
       {"a.fsd", "b.fsd"},
       [](const ScratchDir& dir) {
         fs::create_symlink(dir / "elsewhere/victim.txt", dir / "new/a.fsd");
       }},
  };
  for (const LinkAtTheName& link : links) {
    Case c = Small(link.name);
    c.files = {{"a.fsd", SmallArchive()},
               {"b.fsd", SmallArchive()},
               {"b_00.msg.z", "EDIT"},
               {"elsewhere/victim.txt", "not to be written"}};
    c.arguments = link.arguments;
    c.setup = link.make;
    c.out = "";
    for (const std::string& archive : link.arguments)
      c.out += archive + ":\r\n" + Listing({{0x10, 0x10}});
    c.out += "Done.\r\n";
    c.written = {{"new/a.fsd", SmallArchive()},
                 {"new/b.fsd", Table(kHeaderWord, {{0x10, 1}}) + "EDIT"}};
    cases.push_back(c);
  }

  // Two entries whose replacement names are one file: both read it.
  Case shared = Small("two_replacement_names_of_one_file");
  shared.files = {{"a.fsd", OldArchive(kHeaderWord, {{0x18, 1}, {0x20, 2}}, 0x30)},
                  {"a_00.msg.z", "BOTH"}};
  shared.setup = [](const ScratchDir& dir) {
    fs::create_hard_link(dir / "a_00.msg.z", dir / "a_01.msg.z");
  };
  shared.out = Listing({{0x18, 8}, {0x20, 0x10}}) + "Done.\r\n";
  std::string both = Table(kHeaderWord, {{0x20, 1}, {0x30, 2}});
  Put(&both, 0x20, "BOTH");
  Put(&both, 0x30, "BOTH");
  shared.written = {{"new/a.fsd", both}};
  cases.push_back(shared);

  // Every entry of the table counts, not only the first.
  Case later = NewArchiveIsAReplacement("new_archive_is_a_hard_link_to_a_later_replacement",
                                        "a.fsd", "a_01.msg.z", "kept", true);
  later.files[0].bytes = OldArchive(kHeaderWord, {{0x18, 1}, {0x20, 2}}, 0x30);
  cases.push_back(later);

  // Another run that reads a replacement file holds it shared: this run
  // reads it too, as it would a moment later.
  Case read_too = Small("replacement_read_by_another_run");
  read_too.files.push_back({"a_00.msg.z", "NEW"});
  read_too.held_shared = {"a_00.msg.z"};
  read_too.written = {{"new/a.fsd", Table(kHeaderWord, {{0x10, 1}}) + "NEW"}};
  cases.push_back(read_too);

  Case locked = Small("archive_held_by_another_process");
  locked.held = {"a.fsd"};
  locked.out = "";
  locked.err = Report("EFOpenError", CannotOpen("a.fsd", SystemError::kHeld));
  locked.written = {};
  cases.push_back(locked);

  // A failed console write is a failed run: the listing goes out before the
  // new archive takes its name, which it then does not.
  Case full = Small("stdout_to_a_full_device");
  full.options.stdout_to = StdoutTo::kFullDevice;
  full.err = Report("EInOutError", "Disk full");
  full.written = {};
  cases.push_back(full);

  Case pipe = Small("stdout_to_a_closed_pipe");
  pipe.options.stdout_to = StdoutTo::kClosedPipe;
  pipe.err = Report("EInOutError", "I/O error " + std::to_string(EPIPE));
  pipe.written = {};
  cases.push_back(pipe);

  Case closed = Small("stdout_closed");
  closed.options.stdout_to = StdoutTo::kClosed;
  closed.err = Report("EInOutError", "I/O error " + std::to_string(EBADF));
  closed.written = {};
  cases.push_back(closed);

  // Longer than the system takes in one piece.
  std::string dots;
  while (dots.size() < 5000) dots += "./";
  Case long_path = Small("path_of_5000_characters");
  long_path.arguments = {dots + "a.fsd"};
  long_path.files.push_back({"a_00.msg.z", "LONG"});
  long_path.written = {{"new/a.fsd", Table(kHeaderWord, {{0x10, 1}}) + "LONG"}};
  cases.push_back(long_path);

  // Bytes that are no UTF-8 and a leading "-" are names like any other.
  struct OddName {
    const char* case_name;
    std::string name;
  };
  for (const OddName& odd_name : {OddName{"leading_dash_name", "-a"},
                                  OddName{"name_that_is_no_utf8", "\xC3\xA9t\xC3\xA9 \xFF"}}) {
    const std::string& name = odd_name.name;
    Case odd = Small(odd_name.case_name);
    odd.files = {{name + ".fsd", SmallArchive()}, {name + "_00.msg.z", "ODD"}};
    // After "--", as a name that begins with "-" would be an option.
    odd.arguments = {"--", name + ".fsd"};
    odd.written = {{"new/" + name + ".fsd", Table(kHeaderWord, {{0x10, 1}}) + "ODD"}};
    cases.push_back(odd);
  }

  Case no_input;
  no_input.name = "no_argument_and_no_input_handle";
  no_input.options.input_closed = true;
  no_input.out = "Give me a archive!\r\n";
  cases.push_back(no_input);
  return cases;
}

TEST(HostileCount, CostsNoMemoryTheFileCannotBack) {
  // 178956970 slots of 12 bytes would be 2 GiB; the file holds one.
  ScratchDir dir;
  WriteBytes(dir / "a.fsd", Word(178956970) + Word(kHeaderWord) + Word(0x10) + Word(1));
  fs::create_directory(dir / "new");
  RunOptions options;
  // Even reserving what the count announces would fail here. (Sanitizers
  // need far more address space and memory of their own.)
  bool sanitized = false;
#ifdef FSDPACK_SANITIZED
  sanitized = true;
#endif
  if (!sanitized) options.address_space_limit = uint64_t{1} << 30;
  std::string peak_file = (dir / "peak").string();
  RunResult result = RunProgram(FSDPACK_PEAK_OF_EXECUTABLE, {peak_file, ToolPath(), "a.fsd"},
                                dir.path(), options);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("\r\nStream read error.\r\n"), std::string::npos) << result.err;
  if (!sanitized) {
    EXPECT_LT(std::stoul(ReadBytes(dir / "peak")), 32u << 10);
  }
}

// Permissions do not stop root, which CI runs as.
TEST(Permissions, UnreadableArchiveAndReplacementFail) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Case archive = Small("unreadable_archive");
  archive.setup = [](const ScratchDir& dir) {
    fs::permissions(dir / "a.fsd", fs::perms::none);
  };
  archive.out = "";
  archive.err = Report("EFOpenError", CannotOpen("a.fsd", SystemError::kAccessDenied));
  archive.written = {};
  CheckCase(archive);

  Case replacement = Small("unreadable_replacement");
  replacement.files.push_back({"a_00.msg.z", "secret"});
  replacement.setup = [](const ScratchDir& dir) {
    fs::permissions(dir / "a_00.msg.z", fs::perms::none);
  };
  replacement.out = Listing({{0x10, 0x10}});
  replacement.err =
      Report("EFOpenError", CannotOpen("a_00.msg.z", SystemError::kAccessDenied));
  replacement.written = {};
  CheckCase(replacement);

  Case unwritable = Unpack("unpack_into_an_unwritable_directory", SmallArchive());
  unwritable.files = {{"pack/a.fsd", SmallArchive()}};
  unwritable.arguments = {"pack/a.fsd"};
  unwritable.setup = [](const ScratchDir& dir) {
    fs::permissions(dir / "pack", fs::perms::owner_read | fs::perms::owner_exec);
  };
  unwritable.out = Listing({{0x10, 0x10}});
  unwritable.err = Report("EFCreateError",
                          CannotCreate("pack/a_00.msg.z", SystemError::kAccessDenied),
                          Tool::kFsdunpack);
  CheckCase(unwritable);
}

// While one fsdpack works on an archive, a second one on the same archive
// fails at once and the first finishes undisturbed.
TEST(Concurrency, SecondRunOnAHeldArchiveFailsAndTheFirstCompletes) {
  // Enough slots that the listing fills the pipe: the first run then waits,
  // holding its files, until the test reads on.
  constexpr uint32_t kSlots = 20000;
  std::vector<Slot> slots(kSlots, Slot{0, 0});
  uint32_t table_end = 8 + 8 * kSlots;
  slots.back() = {table_end, 7};
  std::string old = OldArchive(kHeaderWord, slots, table_end + 100);
  slots.back().offset = table_end + 8;  // the next multiple of 16
  std::string expected = Table(kHeaderWord, slots);
  Put(&expected, table_end + 8, old.substr(table_end));

  ScratchDir dir;
  WriteBytes(dir / "a.fsd", old);
  fs::create_directory(dir / "new");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    dup2(out[1], 1);
    close(out[0]);
    execl(ToolPath().c_str(), ToolPath().c_str(), "a.fsd", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // Its first output means both files are open; the pipe then fills and
  // holds it there.
  std::string listing(1, '\0');
  ASSERT_EQ(read(out[0], &listing[0], 1), 1);

  RunResult second = RunProgram(ToolPath(), {"a.fsd"}, dir.path());
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("EFOpenError"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find(TextOf(SystemError::kHeld)), std::string::npos) << second.err;

  char buffer[1 << 16];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
    listing.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(listing.size(), BannerLine().size() + 19 * size_t{kSlots} + 7);
  EXPECT_EQ(ReadBytes(dir / "new/a.fsd"), expected);
  EXPECT_EQ(ReadBytes(dir / "a.fsd"), old);
}

// An archive cut short by another program while a tool runs (the lock is
// advisory) ends the run as the plain way ends it, whatever way the fast one
// moved the data: entries that lay back to back and went as one piece, a
// chunk of replacement files the readers wrote themselves, entries written
// from a view of the archive. The cut comes
// while the listing holds the run on a full pipe: the table is read, and
// nothing placed yet.
struct CutCase {
  const char* name;
  std::vector<uint32_t> lengths;  // back to back from the first multiple of 16
  size_t empty_replacements;      // the first entries, replaced by empty files
  size_t cut_entry;               // the archive ends inside this one
  uint32_t cut_into;              // this many bytes into it; 0: at its start
  size_t replaced_every = 0;      // entries 5, 15, 25 ... have files "R"
  size_t held = SIZE_MAX;         // this one's file is held by another program
  bool fails = true;              // false: fsdpack may still have every byte, read before
};

// stdout, stderr, status and new/a.fsd of `program` run on the case.
std::string RunCut(const std::string& program, const CutCase& c) {
  // Enough slots that the listing fills the output buffer and the pipe.
  constexpr uint32_t kSlots = 10000;
  uint32_t table_end = 8 + 8 * kSlots;
  std::vector<Slot> slots(kSlots, Slot{0, 0});
  uint32_t at = (table_end + 15) / 16 * 16, cut = 0;
  for (size_t k = 0; k < c.lengths.size(); ++k) {
    slots[k] = {at, static_cast<uint32_t>(k)};
    if (k == c.cut_entry) cut = at + c.cut_into;
    at += c.lengths[k];
  }
  ScratchDir dir;
  WriteBytes(dir / "a.fsd", OldArchive(kHeaderWord, slots, at));
  fs::create_directory(dir / "new");
  auto name_of = [](size_t k) { return "a_" + FormatHex(static_cast<uint32_t>(k), 2) + ".msg.z"; };
  for (size_t k = 0; k < c.empty_replacements; ++k) WriteBytes(dir / name_of(k), "");
  for (size_t k = 5; c.replaced_every != 0 && k < c.lengths.size(); k += c.replaced_every)
    WriteBytes(dir / name_of(k), "R");
  std::unique_ptr<FileHold> hold;
  if (c.held != SIZE_MAX) hold = std::make_unique<FileHold>(dir / name_of(c.held));
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execl(program.c_str(), program.c_str(), "a.fsd", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // The listing's first bytes mean the table is read; the rest waits for
  // the pipe to be read.
  std::string outcome(1, '\0');
  if (read(out[0], &outcome[0], 1) != 1) return "no listing";
  fs::resize_file(dir / "a.fsd", cut);
  char buffer[1 << 16];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, got);
  outcome += "\nstderr:";
  for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, got);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The report names the module and the code address, which differ, and
  // maybe a file in the run's own directory.
  size_t place = outcome.find(" in module ");
  if (place != std::string::npos) outcome.erase(place, outcome.find('.', place) - place);
  std::string path = dir.path().string();
  for (size_t at = outcome.find(path); at != std::string::npos; at = outcome.find(path, at))
    outcome.replace(at, path.size(), "{dir}");
  outcome += "\nstatus " + std::to_string(status);
  std::map<std::string, std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file() && entry.path().filename() != "a.fsd")
      written[fs::relative(entry.path(), dir.path()).string()] = ReadBytes(entry.path());
  written["new/a.fsd"] = fs::exists(dir / "new/a.fsd") ? ReadBytes(dir / "new/a.fsd") : "";
  for (const auto& [name, bytes] : written) outcome += "\n" + name + ":" + bytes;
  return outcome;
}

TEST(ArchiveCutMeanwhile, EndsAsThePlainWay) {
  const CutCase cases[] = {
      // Lengths that are multiples of 16: one piece each for the fast way.
      {"short_entries_back_to_back", std::vector<uint32_t>(600, 4000), 0, 3, 5},
      {"long_entries_back_to_back", {2 << 20, 300000, 300000, 300000}, 0, 2, 70000},
      {"a_long_entry_then_short_ones", [] {
         std::vector<uint32_t> lengths(300, 4000);
         lengths[0] = 2 << 20;
         return lengths;
       }(), 0, 100, 77},
      // A chunk of empty replacement files, written by a reader, then an
      // entry that runs out at once.
      {"a_chunk_of_empty_files", [] {
         std::vector<uint32_t> lengths(257, 8192);
         lengths.back() = 2 << 20;
         return lengths;
       }(), 256, 0, 0},
      // Short unaligned entries with every tenth replaced: the runs between
      // go out with the replacements from a view of the archive, once a
      // megabyte is gathered. Cut inside the first megabyte, which both ways
      // read with the table: the entries there come from what was read.
      {"unaligned_entries_every_tenth_replaced", std::vector<uint32_t>(600, 3001), 0, 100,
       1000, 10},
      // None replaced, so that the runs are long: the write that fails is
      // made inside the run whose entry runs out, and what was read with the
      // table still counts.
      {"unaligned_entries_cut_inside_the_first_megabyte", std::vector<uint32_t>(600, 3001), 0,
       150, 1000},
      // Every other entry a multiple of 16 long, so that pairs lie back to
      // back both ways and travel as one piece; cut past the first megabyte
      // in the second of a pair, the first stays whole.
      {"pairs_back_to_back_cut_in_the_second_of_one", [] {
         std::vector<uint32_t> lengths;
         for (int k = 0; k < 800; ++k) lengths.push_back(k % 2 == 0 ? 3008 : 3001);
         return lengths;
       }(), 0, 401, 2000, 10},
      // Cut a byte short, inside the last page a view holds, which then
      // reads as zeros rather than failing: past the first megabyte, and
      // inside it, where both ways still have every byte from the reads of
      // the table.
      {"unaligned_entries_cut_a_byte_short", std::vector<uint32_t>(600, 3001), 0, 599, 3000},
      {"unaligned_entries_cut_a_byte_short_inside_the_first_megabyte",
       std::vector<uint32_t>(200, 3001), 0, 199, 3000, 0, SIZE_MAX, false},
      // Cut past it: the write of what waits fails at an entry before the
      // run that makes it write.
      {"unaligned_entries_cut_past_the_first_megabyte", std::vector<uint32_t>(800, 3001), 0,
       400, 1000, 10},
      // Cut in the second view, mapped while the first was written from.
      {"unaligned_entries_cut_in_a_later_view", std::vector<uint32_t>(10000, 3001), 0, 8000,
       1000},
      // The same, with a replacement after the cut that cannot be opened,
      // met before that write: the cut fails first.
      {"unaligned_entries_then_a_held_replacement", std::vector<uint32_t>(800, 3001), 0, 400,
       1000, 10, 505},
  };
  const struct {
    std::string fast, plain;
  } tools[] = {{ToolPath(), FSDPACK_PLAIN_EXECUTABLE},
               {ToolPath(Tool::kFsdunpack), FSDUNPACK_PLAIN_EXECUTABLE}};
  for (const auto& tool : tools) {
    for (const CutCase& c : cases) {
      std::string plain = RunCut(tool.plain, c);
      std::string fast = RunCut(tool.fast, c);
      if (c.fails) {
        EXPECT_NE(plain.find("Stream read error"), std::string::npos) << c.name << " " << tool.fast;
      }
      EXPECT_EQ(fast.size(), plain.size()) << c.name << " " << tool.fast;
      EXPECT_TRUE(fast == plain) << c.name << " " << tool.fast;
    }
  }
}

// A file size limit that falls among the zeros before a block, or just
// before them, whichever way the blocks went (chunks the readers wrote,
// pieces of a view, the buffer): the file then holds what writing every byte
// in order holds, zeros included, as the plain way's does. Writes stop where
// a buffer or a chunk ends, so every block's start there is tried.
TEST(FileSizeLimit, AmongTheZerosBeforeABlockAsThePlainWay) {
  const struct {
    const char* name;
    uint32_t entries, shortest, spread;
    std::function<bool(uint32_t)> replaced, tried;
  } shapes[] = {
      // Two chunks of short replacement files, each written by a reader:
      // the blocks around the second's start.
      {"chunks_of_short_files", 300, 200, 1024, [](uint32_t) { return true; },
       [](uint32_t k) { return k < 4 || (k >= 250 && k < 262); }},
      // Unaligned entries of about 20 KB, every tenth one replaced: pieces
      // of a view of the archive, and the buffer.
      {"every_tenth_of_unaligned_entries", 120, 16000, 8192,
       [](uint32_t k) { return k % 10 == 5; }, [](uint32_t) { return true; }},
  };
  for (const auto& shape : shapes) {
    std::vector<Slot> slots;
    uint32_t at = 8 + 8 * shape.entries;
    for (uint32_t k = 0; k < shape.entries; ++k) {
      slots.push_back({at, k});
      at += shape.shortest + (k * 389) % shape.spread;
    }
    std::string old = OldArchive(kHeaderWord, slots, at);
    auto run = [&](const std::string& program, uint64_t limit) {
      ScratchDir dir;
      WriteBytes(dir / "a.fsd", old);
      fs::create_directory(dir / "new");
      for (uint32_t k = 0; k < shape.entries; ++k)
        if (shape.replaced(k))
          WriteBytes(dir / ("a_" + FormatHex(k, 2) + ".msg.z"),
                     Filler(1 + k % 37, static_cast<uint8_t>(k)));
      RunOptions options;
      options.file_size_limit = limit;
      RunResult result = RunProgram(program, {"a.fsd"}, dir.path(), options);
      size_t place = result.err.find(" in module ");
      if (place != std::string::npos) result.err.erase(place, result.err.find('.', place) - place);
      bool made = fs::exists(dir / "new/a.fsd");
      return std::to_string(result.status) + result.err + "\n" +
             (made ? ReadBytes(dir / "new/a.fsd") : "");
    };
    // Where the blocks start, from a run without a limit.
    std::string whole = run(FSDPACK_PLAIN_EXECUTABLE, 0);
    std::string created = whole.substr(whole.find('\n') + 1);
    for (uint32_t k = 0; k < shape.entries; ++k) {
      uint32_t start = 0;
      memcpy(&start, created.data() + 8 + 8 * k, 4);
      if (!shape.tried(k)) continue;
      std::string plain = run(FSDPACK_PLAIN_EXECUTABLE, start - 1);
      std::string fast = run(ToolPath(), start - 1);
      EXPECT_EQ(fast.size(), plain.size()) << shape.name << " " << start - 1;
      EXPECT_TRUE(fast == plain) << shape.name << " " << start - 1;
    }
  }
}

// A limit on the address space that the plain way completes under: the
// replacement files that the readers have no memory to hold ahead are read
// at their entries, and the run ends as the plain way's does. Which limits
// touch the readers' memory depends on the system's libraries, so a range
// of them is tried.
TEST(AddressSpaceLimit, WhereThePlainWayCompletesSoDoesTheFastWay) {
#ifdef FSDPACK_SANITIZED
  GTEST_SKIP() << "sanitizers need far more address space of their own";
#endif
  constexpr uint32_t kEntries = 2600;
  std::vector<Slot> slots;
  uint32_t at = 8 + 8 * kEntries;
  for (uint32_t k = 0; k < kEntries; ++k) {
    slots.push_back({at, k});
    at += 2048 + (k * 389) % 1024;
  }
  ScratchDir dir;
  WriteBytes(dir / "a.fsd", OldArchive(kHeaderWord, slots, at));
  for (uint32_t k = 0; k < kEntries; k += 10)
    WriteBytes(dir / ("a_" + FormatHex(k, 2) + ".msg.z"),
               Filler(k * 7 % 3000, static_cast<uint8_t>(k)));
  auto run = [&](const std::string& program, uint64_t limit) {
    fs::remove_all(dir / "new");
    fs::create_directory(dir / "new");
    RunOptions options;
    options.address_space_limit = limit;
    RunResult result = RunProgram(program, {"a.fsd"}, dir.path(), options);
    return std::to_string(result.status) + "\n" + result.err + result.out +
           ReadBytes(dir / "new/a.fsd");
  };
  int completed = 0;
  for (uint64_t limit = 9 << 20; limit <= 32 << 20; limit += 512 << 10) {
    std::string plain = run(FSDPACK_PLAIN_EXECUTABLE, limit);
    if (plain.compare(0, 2, "0\n") != 0) continue;
    ++completed;
    std::string fast = run(ToolPath(), limit);
    EXPECT_EQ(fast.size(), plain.size()) << limit;
    EXPECT_TRUE(fast == plain) << limit;
  }
  EXPECT_GT(completed, 0);
}

// A run ended by a signal in its middle leaves the new archive's name as it
// was before the run, absent or the earlier archive, and no other file: not
// the new archive in part, not a temporary name (SIGKILL aside, where the
// system has no unnamed files). It ends as the signal ends a process.
// fsdpack is caught with its new archive made and the listing held by a
// full pipe; fsdunpack once its first file has its name, with more on the
// way.
TEST(Signals, AnEndedRunLeavesNothingBehind) {
  constexpr uint32_t kPackSlots = 20000;
  std::vector<Slot> pack_slots(kPackSlots, Slot{0, 0});
  uint32_t table_end = 8 + 8 * kPackSlots;
  pack_slots.back() = {table_end, 7};
  std::string pack_archive = OldArchive(kHeaderWord, pack_slots, table_end + 100);
  constexpr uint32_t kUnpackEntries = 2000, kEntrySize = 32 << 10;
  std::vector<Slot> unpack_slots;
  for (uint32_t k = 0; k < kUnpackEntries; ++k)
    unpack_slots.push_back({8 + 8 * kUnpackEntries + k * kEntrySize, k});
  std::string unpack_archive =
      OldArchive(kHeaderWord, unpack_slots, 8 + 8 * kUnpackEntries + kUnpackEntries * kEntrySize);

  for (Tool tool : {Tool::kFsdpack, Tool::kFsdunpack}) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      for (bool earlier : {false, true}) {
        if (tool == Tool::kFsdunpack && earlier) continue;
        SCOPED_TRACE(std::string(tool == Tool::kFsdpack ? "fsdpack" : "fsdunpack") + " signal " +
                     std::to_string(signal_number) + (earlier ? " over an earlier archive" : ""));
        ScratchDir dir;
        WriteBytes(dir / "a.fsd", tool == Tool::kFsdpack ? pack_archive : unpack_archive);
        fs::create_directory(dir / "new");
        if (earlier) WriteBytes(dir / "new/a.fsd", "the new archive of an earlier run");
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          if (chdir(dir.path().c_str()) != 0) _exit(120);
          dup2(out[1], 1);
          close(out[0]);
          close(out[1]);
          // As a shell starts it: every signal at its default.
          for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
          execl(ToolPath(tool).c_str(), ToolPath(tool).c_str(), "a.fsd", static_cast<char*>(nullptr));
          _exit(127);
        }
        close(out[1]);
        if (tool == Tool::kFsdpack) {
          char first;
          ASSERT_EQ(read(out[0], &first, 1), 1);
        } else {
          // The listing is short enough to wait in the buffer: the first
          // file named tells that the files are being made.
          bool named = false;
          for (int tries = 0; tries < 20000 && !named; ++tries) {
            named = fs::exists(dir / "a_00.msg.z");
            if (!named) usleep(100);
          }
          ASSERT_TRUE(named);
        }
        kill(child, signal_number);
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFSIGNALED(status)) {
          ADD_FAILURE() << "the run was through before the signal: status " << status;
          continue;
        }
        EXPECT_EQ(WTERMSIG(status), signal_number);
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
          std::string name = fs::relative(entry.path(), dir.path()).generic_string();
          bool temporary = name.find("/.fsd") != std::string::npos || name.rfind(".fsd", 0) == 0;
#if !FSDPACK_UNNAMED_FILES
          if (signal_number == SIGKILL && temporary) continue;  // nothing removes it
#endif
          if (temporary || (name.rfind("new/", 0) == 0 && name != "new/a.fsd")) left.push_back(name);
        }
        EXPECT_EQ(left, std::vector<std::string>{});
        if (earlier) {
          EXPECT_EQ(ReadBytes(dir / "new/a.fsd"), "the new archive of an earlier run");
        } else {
          EXPECT_FALSE(fs::exists(dir / "new/a.fsd"));
        }
        // The files fsdunpack named are whole.
        for (uint32_t k = 0; tool == Tool::kFsdunpack && k < kUnpackEntries; ++k) {
          fs::path name = dir / ("a_" + FormatHex(k, 2) + ".msg.z");
          if (fs::exists(name)) {
            EXPECT_EQ(fs::file_size(name), kEntrySize) << name;
          }
        }
      }
    }
  }
}

// A sweep of limits on the address space around where the tools stop
// fitting: at every one, both tools end with status 0 or 1, never by a
// signal (an allocation that escapes a thread ends the process), and the
// fast way ends as the plain way does, work ahead dropped where it finds no
// memory.
TEST(AddressSpaceLimit, EveryLimitEndsAsThePlainWay) {
#ifdef FSDPACK_SANITIZED
  GTEST_SKIP() << "sanitizers need far more address space of their own";
#endif
  constexpr uint32_t kEntries = 3000;
  std::vector<Slot> slots;
  uint32_t at = 8 + 8 * kEntries;
  for (uint32_t k = 0; k < kEntries; ++k) {
    slots.push_back({at, k});
    at += 1024 + (k * 389) % 2048;
  }
  std::string old = OldArchive(kHeaderWord, slots, at);
  const struct {
    Tool tool;
    std::string fast, plain;
  } tools[] = {{Tool::kFsdpack, ToolPath(), FSDPACK_PLAIN_EXECUTABLE},
               {Tool::kFsdunpack, ToolPath(Tool::kFsdunpack), FSDUNPACK_PLAIN_EXECUTABLE}};
  for (const auto& tool : tools) {
    ScratchDir dir;
    WriteBytes(dir / "a.fsd", old);
    for (uint32_t k = 0; k < kEntries; k += 2) {
      // fsdpack: every second entry replaced; fsdunpack: every second name
      // there already, and kept.
      WriteBytes(dir / ("a_" + FormatHex(k, 2) + ".msg.z"),
                 tool.tool == Tool::kFsdpack ? Filler(k * 7 % 3000, static_cast<uint8_t>(k))
                                             : "kept");
    }
    std::map<std::string, std::string> before = SnapshotFiles(dir.path());
    auto run = [&](const std::string& program, uint64_t limit) {
      fs::remove_all(dir / "new");
      if (tool.tool == Tool::kFsdpack) fs::create_directory(dir / "new");
      RunOptions options;
      options.address_space_limit = limit;
      RunResult result = RunProgram(program, {"a.fsd"}, dir.path(), options);
      size_t place = result.err.find(" in module ");
      if (place != std::string::npos) result.err.erase(place, result.err.find('.', place) - place);
      std::string outcome = std::to_string(result.status) + "\n" + result.err + result.out;
      for (const auto& [name, bytes] : SnapshotFiles(dir.path())) {
        if (before.count(name) != 0 && before[name] == bytes) continue;
        outcome += "\n" + name + ":" + bytes;
        if (tool.tool == Tool::kFsdunpack) fs::remove(dir / name);
      }
      return outcome;
    };
    int completed = 0, failed = 0;
    for (uint64_t limit = 6 << 20; limit <= 14 << 20; limit += 256 << 10) {
      std::string plain = run(tool.plain, limit);
      std::string fast = run(tool.fast, limit);
      for (const std::string* outcome : {&plain, &fast})
        EXPECT_TRUE(outcome->compare(0, 2, "0\n") == 0 || outcome->compare(0, 2, "1\n") == 0)
            << limit << ": " << outcome->substr(0, 300);
      (plain.compare(0, 2, "0\n") == 0 ? completed : failed)++;
      EXPECT_EQ(fast.size(), plain.size()) << limit;
      EXPECT_TRUE(fast == plain) << limit << "\nfast: " << fast.substr(0, 300)
                                 << "\nplain: " << plain.substr(0, 300);
    }
    // The sweep spans the threshold.
    EXPECT_GT(completed, 0);
    EXPECT_GT(failed, 0);
  }
}

// A disk that fills up: files made ahead on other threads take the space the
// next file in order needs, yet the files written are exactly those a plain
// loop fits, as the plain strategy writes them, and the run fails with
// EWriteError at the first that does not.
// A tmpfs of its own, in a mount namespace of its own, is the small disk.
TEST(DiskFull, UnpackWritesWhatAPlainLoopFits) {
  constexpr uint32_t kEntries = 24, kEntrySize = 50000;
  constexpr size_t kDiskSize = 1700 << 10;
  constexpr int kRuns = 6;
  std::vector<Slot> slots;
  uint32_t table_end = 8 + 8 * kEntries;
  for (uint32_t i = 0; i < kEntries; ++i) slots.push_back({table_end + i * kEntrySize, i});
  std::string old = OldArchive(kHeaderWord, slots, table_end + kEntries * kEntrySize);

  ScratchDir dir;
  fs::create_directory(dir / "disk");
  std::string report = (dir / "report").string();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Mounted only where this process can see it, and gone with it.
    std::string size = "size=" + std::to_string(kDiskSize);
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", (dir / "disk").c_str(), "tmpfs", 0, size.c_str()) != 0)
      _exit(77);
    // A run on the archive alone on the disk: every name there but the
    // archive afterwards, and whether it holds its entry whole.
    auto unpack = [&](const std::string& program, RunResult* result) {
      for (const auto& entry : fs::directory_iterator(dir / "disk")) fs::remove(entry.path());
      WriteBytes(dir / "disk/a.fsd", old);
      *result = RunProgram(program, {"a.fsd"}, dir / "disk");
      std::string names;
      for (const auto& entry : fs::directory_iterator(dir / "disk")) {
        std::string name = entry.path().filename().string();
        if (name == "a.fsd") continue;
        uint32_t index = static_cast<uint32_t>(std::stoul(name.substr(2, 2), nullptr, 16));
        bool whole = ReadBytes(entry.path()) == old.substr(slots[index].offset, kEntrySize);
        names += name + (whole ? "" : "(part)") + " ";
      }
      return names;
    };
    std::string lines;
    for (int run = 0; run < kRuns; ++run) {
      // The plain strategy, one file after another, as well.
      RunResult plain;
      std::string plain_names = unpack(FSDUNPACK_PLAIN_EXECUTABLE, &plain);
      RunResult result;
      std::string names = unpack(ToolPath(Tool::kFsdunpack), &result);
      // What a plain loop fits in the same space: one file after another.
      for (const auto& entry : fs::directory_iterator(dir / "disk"))
        if (entry.path().filename() != "a.fsd") fs::remove(entry.path());
      int fits = 0;
      for (uint32_t i = 0; i < kEntries; ++i) {
        std::string name = (dir / "disk" / ("fit" + std::to_string(i))).string();
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        bool whole = fd >= 0 && write(fd, old.data(), kEntrySize) == ssize_t{kEntrySize};
        if (fd >= 0) close(fd);
        if (!whole) break;
        ++fits;
      }
      bool write_error = result.err.find("EWriteError") != std::string::npos;
      lines += std::to_string(result.status) + "|" + std::to_string(fits) + "|" + names + "|" +
               (write_error ? "EWriteError" : "another report") + "|" + plain_names + "\n";
    }
    WriteBytes(report, lines);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private tmpfs can be mounted here (needs root)";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::string lines = ReadBytes(report);
  for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = lines.substr(at, end - at);
    SCOPED_TRACE(line);
    size_t bar = line.find('|');
    size_t bar2 = line.find('|', bar + 1);
    size_t bar3 = line.find('|', bar2 + 1);
    int fits = std::stoi(line.substr(bar + 1, bar2 - bar - 1));
    ASSERT_GT(fits, 0);
    ASSERT_LT(fits, static_cast<int>(kEntries)) << "the disk is not too small";
    std::string expected;
    for (int i = 0; i < fits; ++i) {
      char name[32];
      snprintf(name, sizeof name, "a_%02X.msg.z ", i);
      expected += name;
    }
    std::string names = line.substr(bar2 + 1, bar3 - bar2 - 1);
    std::string plain_names = line.substr(line.rfind('|') + 1);
    // Directory order is the file system's: compare as sets.
    auto sorted = [](const std::string& list) {
      std::vector<std::string> words;
      for (size_t from = 0, blank; (blank = list.find(' ', from)) != std::string::npos;
           from = blank + 1)
        words.push_back(list.substr(from, blank - from));
      std::sort(words.begin(), words.end());
      return words;
    };
    EXPECT_EQ(sorted(names), sorted(expected));
    EXPECT_EQ(sorted(plain_names), sorted(expected));
    EXPECT_EQ(line.substr(0, bar), "1");
    EXPECT_NE(line.find("EWriteError"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(PosixFaults, EndToEnd, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
