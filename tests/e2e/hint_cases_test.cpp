// A failure with standard error on a terminal: the report, then a few lines
// that tell a person what went wrong and what to do. The same run with
// standard error redirected writes the report alone, byte for byte as a
// script has always read it.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/archive_builder.h"

namespace {

constexpr uint32_t kHeaderWord = 0x7E44;

// Two entries of 8 bytes each, right after the table.
std::string Pair() { return OldArchive(kHeaderWord, {{0x18, 0}, {0x20, 1}}, 0x28); }

// Builds a case that keeps every other field at its default: a "new" directory is made, `err` is
// empty and the status is -1 until AddBoth fills them in.
Case Run(const std::string& name, Tool tool, const std::vector<std::string>& arguments,
         const std::vector<TestFile>& files) {
  Case c;
  c.name = name;
  c.tool = tool;
  c.arguments = arguments;
  c.files = files;
  return c;
}

// Each case twice: redirected, where standard error holds `report` alone,
// and on a terminal, where `hint` follows it.
void AddBoth(std::vector<Case>* cases, Case c, const std::string& report,
             const std::string& hint) {
  // The redirected copy keeps status -1, so with a non-empty report the harness expects exit
  // status 1.
  Case redirected = c;
  redirected.name += "_redirected";
  redirected.err = report;
  cases->push_back(redirected);
  c.name += "_on_a_terminal";
  // Only this copy puts standard error on a terminal; it also fixes the status at 1, so a run that
  // printed the hint yet exited differently would fail.
  c.options.stderr_terminal = true;
  c.err = report + hint;
  c.status = 1;
  cases->push_back(c);
}

// What the new archive's folder, the archive's name and its folder tell.
void AddNameCases(std::vector<Case>* cases) {
  // Without a "new" folder, creating new/a.fsd fails with path-not-found, and the hint suggests
  // both mkdir and a full path.
  Case no_new = Run("no_folder_new", Tool::kFsdpack, {"a.fsd"}, {{"a.fsd", Pair()}});
  no_new.no_new_dir = true;
  AddBoth(cases, no_new,
          Report("EFCreateError", CannotCreate("new/a.fsd", SystemError::kPathNotFound)),
          "The new archive goes into the folder new, which is not there.\r\n"
          "Make it: mkdir new\r\n"
          "Or give the archive's full path: the folder new is then made beside it.\r\n");

  // A relative path with folders keeps them below "new".
  Case deep = Run("no_folder_below_new", Tool::kFsdpack, {"game/pack/a.fsd"},
                  {{"game/pack/a.fsd", Pair()}});
  // The hint names the whole missing folder new/game/pack, so its mkdir needs -p.
  AddBoth(cases, deep,
          Report("EFCreateError",
                 CannotCreate("new/game/pack/a.fsd", SystemError::kPathNotFound)),
          "The new archive goes into the folder new/game/pack, which is not there.\r\n"
          "Make it: mkdir -p new/game/pack\r\n"
          "Or give the archive's full path: the folder new is then made beside it.\r\n");

  // Names one or two characters off, or in another case, closest first.
  Case typo = Run("name_with_a_typo", Tool::kFsdpack, {"dta.fsd"},
                  {{"data.fsd", Pair()}, {"Dta.fsd", Pair()}, {"other.fsd", Pair()}});
  // data.fsd is one letter off and Dta.fsd differs only in case; other.fsd is too far to appear.
  // The expected order puts Dta.fsd first.
  AddBoth(cases, typo,
          Report("EFOpenError", CannotOpen("dta.fsd", SystemError::kFileNotFound)),
          "Did you mean Dta.fsd or data.fsd?\r\n");
  // Four names are each one character off, yet the hint names only the first three.
  Case many = Run("name_close_to_many", Tool::kFsdunpack, {"a9.fsd"},
                  {{"a1.fsd", Pair()}, {"a2.fsd", Pair()}, {"a3.fsd", Pair()},
                   {"a4.fsd", Pair()}});
  AddBoth(cases, many,
          Report("EFOpenError", CannotOpen("a9.fsd", SystemError::kFileNotFound),
                 Tool::kFsdunpack),
          "Did you mean a1.fsd, a2.fsd or a3.fsd?\r\n");
  // Only .fsd files are counted: a.fsd and b.fsd make 2, while c.txt is left out.
  Case far = Run("name_close_to_none", Tool::kFsdpack, {"zzzzzz.fsd"},
                 {{"a.fsd", Pair()}, {"b.fsd", Pair()}, {"c.txt", "text"}});
  AddBoth(cases, far,
          Report("EFOpenError", CannotOpen("zzzzzz.fsd", SystemError::kFileNotFound)),
          "This folder holds 2 .fsd files, none named like zzzzzz.fsd.\r\n");
  // With no files at all, only the "new" folder is in the directory, and the hint says there is no
  // archive.
  Case empty = Run("folder_without_archives", Tool::kFsdpack, {"a.fsd"}, {});
  AddBoth(cases, empty,
          Report("EFOpenError", CannotOpen("a.fsd", SystemError::kFileNotFound)),
          "This folder holds no .fsd file.\r\n");
  // Path-not-found rather than file-not-found leads to the hint about the folder instead of a name
  // suggestion.
  Case nowhere = Run("missing_folder", Tool::kFsdpack, {"nowhere/a.fsd"}, {});
  AddBoth(cases, nowhere,
          Report("EFOpenError", CannotOpen("nowhere/a.fsd", SystemError::kPathNotFound)),
          "There is no folder nowhere: check the path.\r\n");
  // The suggestion keeps the folder prefix of the name that was given.
  Case in_folder = Run("close_name_in_a_folder", Tool::kFsdpack, {"pack/b.fsd"},
                       {{"pack/a.fsd", Pair()}});
  AddBoth(cases, in_folder,
          Report("EFOpenError", CannotOpen("pack/b.fsd", SystemError::kFileNotFound)),
          "Did you mean pack/a.fsd?\r\n");

  // A folder where an archive was meant: what it holds.
  Case folder = Run("folder_given", Tool::kFsdunpack, {"pack"},
                    {{"pack/a.fsd", Pair()}, {"pack/b.fsd", Pair()}, {"pack/c.fsd", Pair()},
                     {"pack/d.fsd", Pair()}});
  // An is-a-directory failure lists the folder's archives; as with close names, three of the four
  // are shown.
  AddBoth(cases, folder,
          Report("EFOpenError", CannotOpen("pack", SystemError::kIsDirectory), Tool::kFsdunpack),
          "pack is a folder: name an archive in it,\r\n"
          "such as pack/a.fsd, pack/b.fsd or pack/c.fsd.\r\n");

  // What stands where a folder should.
  Case blocked = Run("a_file_named_new", Tool::kFsdpack, {"a.fsd"},
                     {{"a.fsd", Pair()}, {"new", "a file"}});
  // With no_new_dir set, "new" is only the plain file written here, so creating new/a.fsd fails
  // with not-a-directory.
  blocked.no_new_dir = true;
  AddBoth(cases, blocked,
          Report("EFCreateError", CannotCreate("new/a.fsd", SystemError::kNotADirectory)),
          "new is no folder (a file, or a link that leads nowhere),\r\n"
          "yet new/a.fsd goes into it. Move it away and run again.\r\n");
  // a.fsd exists as a file but is used as a folder, so opening fails with not-a-directory and no
  // name is suggested.
  Case file_as_folder = Run("a_file_named_as_a_folder", Tool::kFsdpack, {"a.fsd/b.fsd"},
                            {{"a.fsd", Pair()}});
  AddBoth(cases, file_as_folder,
          Report("EFOpenError", CannotOpen("a.fsd/b.fsd", SystemError::kNotADirectory)),
          "a.fsd is a file, not a folder.\r\n");
  // Folders to make, as the shell takes them.
  Case quoted = Run("folder_to_make_quoted", Tool::kFsdpack, {"./it's/a.fsd"},
                    {{"it's/a.fsd", Pair()}});
  // The leading "./" is dropped from the folder's name, and the mkdir line quotes it for the
  // shell: it's becomes 'new/it'\''s'.
  AddBoth(cases, quoted,
          Report("EFCreateError", CannotCreate("new/it's/a.fsd", SystemError::kPathNotFound)),
          "The new archive goes into the folder new/it's, which is not there.\r\n"
          "Make it: mkdir -p 'new/it'\\''s'\r\n"
          "Or give the archive's full path: the folder new is then made beside it.\r\n");
  // fsdunpack's names replace the ".fsd" of a folder too.
  Case in_fsd_folder = Run("unpack_in_a_folder_named_fsd", Tool::kFsdunpack, {"x.fsd/a.fsd"},
                           {{"x.fsd/a.fsd", Pair()}});
  // fsdunpack prints both entries of Pair() (8 + 8 * 2 = 0x18 for header and table, then 8 bytes
  // each) before it fails at entry 00, whose name has the folder's ".fsd" replaced too.
  in_fsd_folder.out = Listing({{0x18, 8}, {0x20, 8}});
  AddBoth(cases, in_fsd_folder,
          Report("EFCreateError", CannotCreate("x_00.msg.z/a_00.msg.z", SystemError::kFileNotFound),
                 Tool::kFsdunpack),
          "Entry names replace every .fsd of the path, the folder's too,\r\n"
          "so they go into x_00.msg.z, which is not there.\r\n"
          "Rename the folder so that its name holds no .fsd.\r\n");

  // A link that leads nowhere, or round in a loop: said as it is, or not at all.
  Case broken = Run("archive_a_broken_link", Tool::kFsdpack, {"a.fsd"}, {{"b.fsd", Pair()}});
  // The link points at a missing gone.fsd; the existing b.fsd is not suggested, because the hint
  // speaks of the link.
  broken.setup = [](const ScratchDir& dir) {
    std::filesystem::create_symlink("gone.fsd", dir / "a.fsd");
  };
  AddBoth(cases, broken, Report("EFOpenError", CannotOpen("a.fsd", SystemError::kFileNotFound)),
          "a.fsd is a link to a file that is not there.\r\n");
  Case loop = Run("archive_a_link_in_a_loop", Tool::kFsdpack, {"a.fsd"}, {});
  // a.fsd and b.fsd point at each other; the report gives the system's own text, spelled out here
  // instead of built with CannotOpen.
  loop.setup = [](const ScratchDir& dir) {
    std::filesystem::create_symlink("b.fsd", dir / "a.fsd");
    std::filesystem::create_symlink("a.fsd", dir / "b.fsd");
  };
  // With an empty hint, both copies expect the same standard error.
  AddBoth(cases, loop,
          Report("EFOpenError", "Cannot open file \"{dir}/a.fsd\". Too many levels of symbolic "
                                "links"),
          "");
  // A pattern the shell left as it was, matching nothing; a name that
  // would be read as an option, as it is to be typed.
  Case pattern = Run("pattern_that_matches_nothing", Tool::kFsdpack, {"x*.fsd"},
                     {{"a.fsd", Pair()}, {"x.fsd", Pair()}});
  // x.fsd exists, but the pattern was left unexpanded, so the hint says nothing matches rather
  // than suggesting a name.
  AddBoth(cases, pattern,
          Report("EFOpenError", CannotOpen("x*.fsd", SystemError::kFileNotFound)),
          "No file in this folder matches x*.fsd.\r\n");
  // "--" makes "-x.fsd" a name; the suggested -y.fsd gets "./" so it can be typed without being
  // read as an option.
  Case dash = Run("close_name_that_looks_like_an_option", Tool::kFsdpack, {"--", "-x.fsd"},
                  {{"-y.fsd", Pair()}});
  AddBoth(cases, dash, Report("EFOpenError", CannotOpen("-x.fsd", SystemError::kFileNotFound)),
          "Did you mean ./-y.fsd?\r\n");

  // Entry names come from a lower-case ".fsd".
  Case upper = Run("name_without_a_lower_case_fsd", Tool::kFsdunpack, {"A.FSD"},
                   {{"A.FSD", Pair()}});
  // No "new" folder is made, and the expected files stay unchanged: the run fails on the archive's
  // name before it writes anything.
  upper.no_new_dir = true;
  AddBoth(cases, upper,
          Report("EFCreateError",
                 "Cannot create file \"{dir}/A.FSD\". The archive's name has no lower-case .fsd "
                 "to form entry names from",
                 Tool::kFsdunpack),
          "Entry names are made from a lower-case .fsd in the archive's name.\r\n"
          "Rename it to A.fsd.\r\n");
}

// What an archive that is not whole, or not an archive, holds.
void AddArchiveCases(std::vector<Case>* cases) {
  // This shared sentence ends both the cut-short hints below.
  const std::string incomplete =
      "It is incomplete (a copy or download cut short), or no .fsd archive.\r\n";
  // Three bytes are too few for a header, and the failure is a plain read error.
  Case header = Run("header_cut_short", Tool::kFsdpack, {"a.fsd"}, {{"a.fsd", std::string("\x02\0\0", 3)}});
  AddBoth(cases, header, Report("EReadError", "Stream read error"),
          "a.fsd has only 3 bytes, too few for the header of a .fsd archive.\r\n" + incomplete);
  // Pair() cut to 0x14 = 20 bytes, while a table of 2 entries needs 8 + 8 * 2 = 24.
  Case table = Run("table_cut_short", Tool::kFsdunpack, {"a.fsd"},
                   {{"a.fsd", Pair().substr(0, 0x14)}});
  AddBoth(cases, table, Report("EReadError", "Stream read error", Tool::kFsdunpack),
          "a.fsd: its table claims 2 entries, 24 bytes, but the file has 20.\r\n" +
              incomplete);
  // An entry's length runs to where the next begins.
  Case beyond = Run("entry_past_the_end", Tool::kFsdpack, {"a.fsd"},
                    {{"a.fsd", OldArchive(kHeaderWord, {{0x18, 0}, {0x40, 1}}, 0x28)}});
  // Each entry runs to where the next one starts. Entry 00 gets 0x40 - 0x18 = 0x28, and entry 01
  // runs to the file's end, 0x28 - 0x40, which wraps in 32 bits to 0xFFFFFFE8. The listing is
  // printed before the read fails.
  beyond.out = Listing({{0x18, 0x28}, {0x40, 0xFFFFFFE8}});
  AddBoth(cases, beyond, Report("EReadError", "Stream read error"),
          "a.fsd: entry 00 runs past the end of the file:\r\n"
          "it starts at 00000018 and ends at 00000040; the file ends at 00000028.\r\n" +
              incomplete);
  // By the hint's own numbers, 8 + 8 * 268435455 = 2147483648 bytes, against a file of 8, and the
  // report is a range error rather than a read error.
  Case huge = Run("table_beyond_any_archive", Tool::kFsdpack, {"a.fsd"},
                  {{"a.fsd", std::string("\xff\xff\xff\x0f\0\0\0\0", 8)}});
  AddBoth(cases, huge, Report("ERangeError", "Range check error"),
          "a.fsd: its table claims 268435455 entries, 2147483648 bytes,\r\n"
          "but the file has 8: it is no .fsd archive, or incomplete.\r\n");
}

// Files the run cannot use as they are, and where its output was led.
void AddFileCases(std::vector<Case>* cases) {
  std::vector<TestFile> inputs = {{"a.fsd", Pair()}, {"a_01.msg.z", "NEW"}};
  // fsdpack lists both entries before it opens entry 01's replacement and finds it held by another
  // process.
  Case held = Run("replacement_file_held", Tool::kFsdpack, {"a.fsd"}, inputs);
  held.held = {"a_01.msg.z"};
  held.out = Listing({{0x18, 8}, {0x20, 8}});
  AddBoth(cases, held, Report("EFOpenError", CannotOpen("a_01.msg.z", SystemError::kHeld)),
          "a_01.msg.z is the replacement file of entry 01.\r\n"
          "Another program has it open: close it and run again.\r\n"
          "It may be a game, an editor, a sync tool or a virus scanner.\r\n");
  Case fifo = Run("replacement_file_a_fifo", Tool::kFsdpack, {"a.fsd"}, {{"a.fsd", Pair()}});
  // A FIFO in place of entry 00's replacement fails as not-a-file once the listing has been
  // printed.
  fifo.setup = [](const ScratchDir& dir) { mkfifo((dir / "a_00.msg.z").c_str(), 0600); };
  fifo.out = Listing({{0x18, 8}, {0x20, 8}});
  AddBoth(cases, fifo, Report("EFOpenError", CannotOpen("a_00.msg.z", SystemError::kNotAFile)),
          "a_00.msg.z is the replacement file of entry 00.\r\n"
          "It is no file but a FIFO, socket or device:\r\n"
          "put the entry's data there as a file, or remove it.\r\n");
  // No listing is expected: fsdunpack fails while opening the held archive itself.
  Case archive = Run("archive_held", Tool::kFsdunpack, {"a.fsd"}, {{"a.fsd", Pair()}});
  archive.held = {"a.fsd"};
  AddBoth(cases, archive,
          Report("EFOpenError", CannotOpen("a.fsd", SystemError::kHeld), Tool::kFsdunpack),
          "Another program has a.fsd open: close it and run again.\r\n"
          "It may be a game, an editor, a sync tool or a virus scanner.\r\n");
  // fsdpack reads "A.FSD" as its own replacement file of every entry.
  Case upper = Run("archive_is_its_own_replacement", Tool::kFsdpack, {"A.FSD"},
                   {{"A.FSD", Pair()}});
  // Without a lower-case ".fsd", every replacement name is A.FSD itself, and it is reported as
  // held.
  upper.out = Listing({{0x18, 8}, {0x20, 8}});
  AddBoth(cases, upper, Report("EFOpenError", CannotOpen("A.FSD", SystemError::kHeld)),
          "A.FSD has no lower-case .fsd: every entry's replacement name\r\n"
          "would be the archive itself. Rename it to A.fsd.\r\n");

  Case into = Run("output_into_a_replacement_file", Tool::kFsdpack, {"a.fsd"}, inputs);
  // Output is appended into a replacement file; the harness then leaves standard output
  // uncompared, since stdout_into is set.
  into.options.stdout_into = "a_01.msg.z";
  into.options.append = true;
  AddBoth(cases, into, Report("EFCreateError", CannotCreate("a_01.msg.z", SystemError::kBusy)),
          "Standard output was led into a_01.msg.z,\r\n"
          "which this run reads or writes: send it to another file.\r\n");
  Case linked = Run("new_archive_a_link_to_the_old", Tool::kFsdpack, {"a.fsd"}, inputs);
  // new/a.fsd is made a hard link to the old archive inside the "new" folder the harness provides,
  // and is reported as held.
  linked.setup = [](const ScratchDir& dir) {
    std::filesystem::create_hard_link(dir / "a.fsd", dir / "new/a.fsd");
  };
  AddBoth(cases, linked, Report("EFCreateError", CannotCreate("new/a.fsd", SystemError::kHeld)),
          "The new archive's name new/a.fsd leads to a file the run reads:\r\n"
          "the archive or one of its replacement files (a link).\r\n"
          "Remove that link, or rebuild into another folder.\r\n");

  // A limit on the size of files stops the new archive short.
  Case limited = Run("file_size_limit", Tool::kFsdpack, {"a.fsd"},
                     {{"a.fsd", Pair()}, {"a_01.msg.z", std::string(8192, 'x')}});
  // The 8192-byte replacement cannot fit under a 4096-byte limit, so writing the new archive stops
  // with a write error after the listing.
  limited.options.file_size_limit = 4096;
  limited.out = Listing({{0x18, 8}, {0x20, 8}});
  AddBoth(cases, limited, Report("EWriteError", "Stream write error"),
          "new/a.fsd grew past the largest file allowed here:\r\n"
          "a limit such as ulimit -f, or the file system's. Raise it, or use another disk.\r\n");
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  AddNameCases(&cases);
  AddArchiveCases(&cases);
  AddFileCases(&cases);
  return cases;
}

// Each case from the three groups runs through CheckCase under the harness's EndToEnd suite, and
// its name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Hint, EndToEnd, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
