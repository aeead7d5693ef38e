// What the command line and the prompt ask of both tools: options, several
// archives in one run, and where the new archive goes for each form of path.

#include <gtest/gtest.h>

#include "app/help_text.h"
#include "archive/extract.h"
#include "e2e/harness.h"
#include "platform/command_line.h"
#include "platform/paths.h"
#include "support/archive_builder.h"

namespace {

constexpr uint32_t kHeaderWord = 0xC0DE;

std::string Done() { return "Done.\r\n"; }

std::string CrLf(const std::string& text) {
  std::string lines;
  for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

// One entry of `size` bytes at 10 (hexadecimal), and what fsdpack makes of
// it with `replacement` (none: the entry's own data).
std::string Archive(uint8_t size) { return OldArchive(kHeaderWord, {{0x10, 1}}, 0x10 + size); }
std::string Rebuilt(uint8_t size, const std::string& replacement = "") {
  std::string old = Archive(size);
  return Table(kHeaderWord, {{0x10, 1}}) + (replacement.empty() ? old.substr(0x10) : replacement);
}
std::string Listed(uint8_t size) { return Listing({{0x10, size}}); }

Case Pack(const std::string& name, std::vector<std::string> arguments) {
  Case c;
  c.name = name;
  c.files = {{"a.fsd", Archive(4)}, {"a_00.msg.z", "NEW"}, {"b.fsd", Archive(6)}};
  c.arguments = std::move(arguments);
  return c;
}

std::vector<Case> OptionCases() {
  std::vector<Case> cases;
  std::string pack_help = CrLf(PackHelp(kSlashHelpOption));
  std::string unpack_help = CrLf(UnpackHelp(kSlashHelpOption));
  // Help and version answer alone, whatever is named beside them.
  struct {
    const char* name;
    Tool tool;
    std::vector<std::string> arguments;
    std::string out;
  } answers[] = {
      {"help_alone", Tool::kFsdpack, {"--help"}, pack_help},
      {"short_help_after_an_archive", Tool::kFsdpack, {"a.fsd", "-h"}, pack_help},
      {"version_alone", Tool::kFsdpack, {"--version"}, "fsdpack 1.2.0\r\n"},
      {"version_before_archives", Tool::kFsdpack, {"--version", "a.fsd", "b.fsd"},
       "fsdpack 1.2.0\r\n"},
      {"the_first_option_decides", Tool::kFsdpack, {"--version", "--help"}, "fsdpack 1.2.0\r\n"},
      {"unpack_help_beside_an_archive", Tool::kFsdunpack, {"-h", "a.fsd"}, unpack_help},
      {"unpack_version", Tool::kFsdunpack, {"a.fsd", "--version"}, "fsdunpack 1.2.0\r\n"},
  };
  for (const auto& a : answers) {
    Case c = Pack(a.name, a.arguments);
    c.tool = a.tool;
    c.no_banner = true;
    c.out = a.out;
    cases.push_back(c);
  }
  if (kSlashHelpOption) {
    Case slash = Pack("slash_question_mark_is_help", {"/?"});
    slash.no_banner = true;
    slash.out = pack_help;
    cases.push_back(slash);
  }

  // After "--" every argument is an archive, one named like an option too.
  Case ended = Pack("options_end_at_double_dash", {"--", "-h.fsd", "--version"});
  ended.files.push_back({"-h.fsd", Archive(2)});
  ended.files.push_back({"--version.fsd", Archive(3)});
  ended.arguments = {"--", "-h.fsd", "--version.fsd"};
  ended.out = "-h.fsd:\r\n" + Listed(2) + "--version.fsd:\r\n" + Listed(3) + Done();
  ended.written = {{"new/-h.fsd", Rebuilt(2)}, {"new/--version.fsd", Rebuilt(3)}};
  cases.push_back(ended);
  // An unknown option, before, between or after the archives, or options
  // that do not go together: one line on standard error, status 2, and
  // nothing read or written, the archives before it included.
  struct {
    const char* name;
    Tool tool;
    std::vector<std::string> arguments;
    const char* wrong;
  } usage[] = {
      {"unknown_option_before_the_archives", Tool::kFsdpack, {"-q", "a.fsd"}, "unknown option '-q'"},
      {"unknown_option_between_archives", Tool::kFsdpack, {"a.fsd", "--verbos", "b.fsd"},
       "unknown option '--verbos'"},
      {"unknown_option_after_the_archives", Tool::kFsdunpack, {"a.fsd", "b.fsd", "-?"},
       "unknown option '-?'"},
      {"misspelt_help", Tool::kFsdpack, {"--hel"}, "unknown option '--hel'"},
      {"unpack_has_no_dry_run", Tool::kFsdunpack, {"--dry-run", "a.fsd"},
       "unknown option '--dry-run'"},
      {"json_alone", Tool::kFsdpack, {"--json", "a.fsd"},
       "'--json' goes with --list, --dry-run or --check"},
      {"list_and_check_together", Tool::kFsdpack, {"--list", "--check", "a.fsd"},
       "'--check' cannot go with another of --list, --dry-run and --check"},
  };
  for (const auto& u : usage) {
    Case c = Pack(u.name, u.arguments);
    c.tool = u.tool;
    c.no_banner = true;
    std::string tool_name = u.tool == Tool::kFsdpack ? "fsdpack" : "fsdunpack";
    c.err = tool_name + ": " + u.wrong + ". See " + tool_name + " --help.\r\n";
    c.status = 2;
    cases.push_back(c);
  }

  // --verbose: what a terminal is told goes to standard error for a log,
  // the progress aside.
  Case verbose = Pack("verbose_tells_a_log_what_went_in", {"--verbose", "a.fsd", "b.fsd"});
  verbose.files.push_back({"a_0.msg.z", "near"});
  verbose.out = "a.fsd:\r\n" + Listed(4) + "b.fsd:\r\n" + Listed(6) + Done();
  verbose.err = "Replaced 1 of 1 entry\r\n  00  a_00.msg.z  3 bytes, was 4\r\n"
                "Not used, though named like replacement files:\r\n"
                "  a_0.msg.z: not used, a_00.msg.z went in\r\n"
                "No replacement files found beside the archive.\r\n";
  verbose.status = 0;
  verbose.written = {{"new/a.fsd", Rebuilt(4, "NEW")}, {"new/b.fsd", Rebuilt(6)}};
  cases.push_back(verbose);
  Case unpack_verbose = Pack("unpack_verbose_tells_a_log_what_was_kept", {"-v", "a.fsd"});
  unpack_verbose.tool = Tool::kFsdunpack;
  unpack_verbose.no_new_dir = true;
  unpack_verbose.out = Listed(4) + ExtractSummary(0, 1) + "\r\n" + Done();
  unpack_verbose.err = "Kept 1 file that was there already, not written over:\r\n  a_00.msg.z\r\n";
  unpack_verbose.status = 0;
  cases.push_back(unpack_verbose);

  Case dotted = Pack("an_archive_named_like_an_option_by_its_folder", {"./-h.fsd"});
  dotted.files.push_back({"-h.fsd", Archive(2)});
  dotted.out = Listed(2) + Done();
  dotted.written = {{"new/-h.fsd", Rebuilt(2)}};
  cases.push_back(dotted);
  return cases;
}

std::vector<Case> SeveralArchiveCases() {
  std::vector<Case> cases;
  Case both = Pack("two_archives_in_order", {"b.fsd", "a.fsd"});
  both.out = "b.fsd:\r\n" + Listed(6) + "a.fsd:\r\n" + Listed(4) + Done();
  both.written = {{"new/a.fsd", Rebuilt(4, "NEW")}, {"new/b.fsd", Rebuilt(6)}};
  cases.push_back(both);

  // The first failure ends the run; the archives before it are complete.
  Case middle = Pack("a_failure_in_the_middle_ends_the_run", {"a.fsd", "missing.fsd", "b.fsd"});
  middle.out = "a.fsd:\r\n" + Listed(4) + "missing.fsd:\r\n";
  middle.err = Report("EFOpenError", CannotOpen("missing.fsd", SystemError::kFileNotFound));
  middle.written = {{"new/a.fsd", Rebuilt(4, "NEW")}};
  cases.push_back(middle);

  // A later archive that fails after its listing leaves the archives before
  // it rebuilt, and its own new archive of an earlier run as it was.
  Case later = Pack("a_later_archive_failing_keeps_its_earlier_new_archive", {"a.fsd", "c.fsd"});
  later.files.push_back({"c.fsd", OldArchive(kHeaderWord, {{0x1000, 1}}, 0x20)});
  later.files.push_back({"new/c.fsd", "the new archive of an earlier run"});
  later.out = "a.fsd:\r\n" + Listed(4) + "c.fsd:\r\n" + Listing({{0x1000, 0xFFFFF020}});
  later.err = Report("EReadError", "Stream read error");
  later.written = {{"new/a.fsd", Rebuilt(4, "NEW")}};
  cases.push_back(later);

  Case unpack = Pack("unpack_two_archives", {"a.fsd", "b.fsd"});
  unpack.tool = Tool::kFsdunpack;
  unpack.no_new_dir = true;
  unpack.out = "a.fsd:\r\n" + Listed(4) + ExtractSummary(0, 1) + "\r\nb.fsd:\r\n" + Listed(6) +
               ExtractSummary(1, 0) + "\r\n" + Done();
  unpack.written = {{"b_00.msg.z", Archive(6).substr(0x10)}};
  cases.push_back(unpack);

  // Every replacement name is the archive's own: refused, nothing written.
  Case upper = Pack("unpack_refuses_a_path_without_lower_case_fsd", {"b.fsd", "DATA.FSD"});
  upper.tool = Tool::kFsdunpack;
  upper.no_new_dir = true;
  upper.files.push_back({"DATA.FSD", Archive(4)});
  upper.out = "b.fsd:\r\n" + Listed(6) + ExtractSummary(1, 0) + "\r\nDATA.FSD:\r\n";
  upper.err = Report("EFCreateError",
                     "Cannot create file \"{dir}" + std::string(kPathSeparator) +
                         "DATA.FSD\". The archive's name has no lower-case .fsd to form "
                         "entry names from",
                     Tool::kFsdunpack);
  upper.written = {{"b_00.msg.z", Archive(6).substr(0x10)}};
  cases.push_back(upper);
  return cases;
}

// An archive in "pack", given by a path that starts elsewhere or climbs:
// its new archive goes to pack/new, which is made, and a file of the user's
// at new/<the path> is left alone.
Case Beside(const std::string& name, const std::string& path) {
  Case c;
  c.name = name;
  c.files = {{"pack/data.fsd", Archive(4)},
             {"pack/data_00.msg.z", "NEW"},
             {"sub/keep", ""},
             {"new/pack/data.fsd", "the user's own file"}};
  c.arguments = {path};
  c.out = Listed(4) + Done();
  c.written = {{"pack/new/data.fsd", Rebuilt(4, "NEW")}};
  return c;
}

std::vector<Case> NewFolderCases() {
  std::vector<Case> cases = {
      Beside("absolute_path", "{dir}/pack/data.fsd"),
      Beside("climbing_path", "sub/../pack/data.fsd"),
  };
  // A "new" already beside the archive is used as it is.
  Case existing = Beside("absolute_path_with_new_beside_it", "{dir}/pack/data.fsd");
  existing.files.push_back({"pack/new/other", "kept"});
  cases.push_back(existing);

  // Something else named "new" there: the new archive cannot be made.
  Case blocked = Beside("absolute_path_with_a_file_named_new", "{dir}/pack/data.fsd");
  blocked.files.push_back({"pack/new", "a file"});
  blocked.out = "";
  blocked.err = Report("EFCreateError", CannotCreate("pack/new/data.fsd", SystemError::kNotADirectory));
  blocked.written = {};
  cases.push_back(blocked);

  // The refusals hold there too: output led into that new archive.
  Case into = Beside("absolute_path_output_into_its_new_archive", "{dir}/pack/data.fsd");
  into.files.push_back({"pack/new/data.fsd", ""});
  into.options.stdout_into = "pack/new/data.fsd";
  into.err = Report("EFCreateError", CannotCreate("pack/new/data.fsd", SystemError::kBusy));
  into.written = {};
  cases.push_back(into);

#ifdef _WIN32
  // The forms only Windows has: a path from the root of the current drive,
  // and one relative to the current folder of a drive.
  cases.push_back(Beside("path_from_the_root_of_the_drive", "{rooted}\\pack\\data.fsd"));
  cases.push_back(Beside("drive_relative_path", "{drive}pack\\data.fsd"));
  cases.push_back(Beside("backslashes_climbing", "sub\\..\\pack\\data.fsd"));
#endif
  return cases;
}

std::vector<Case> PromptCases() {
  std::vector<Case> cases;
  struct {
    const char* name;
    const char* line;
  } lines[] = {
      {"prompt_takes_a_path", "a.fsd\n"},
      {"prompt_takes_a_quoted_path_and_a_line_end_of_windows", "\"a.fsd\"\r\n"},
      {"prompt_takes_a_path_without_a_line_end", "a.fsd"},
  };
  for (const auto& l : lines) {
    Case c = Pack(l.name, {});
    c.options.input = l.line;
    c.out = "Give me a archive!\r\n" + Listed(4) + Done();
    c.written = {{"new/a.fsd", Rebuilt(4, "NEW")}};
    cases.push_back(c);
  }

  Case two = Pack("prompt_takes_two_dropped_paths", {});
  two.files.push_back({"my data.fsd", Archive(2)});
  two.options.input = "\"my data.fsd\" \"{dir}/b.fsd\"\n";
  two.out = "Give me a archive!\r\nmy data.fsd:\r\n" + Listed(2) + "{dir}/b.fsd:\r\n" + Listed(6) +
            Done();
  two.written = {{"new/my data.fsd", Rebuilt(2)}, {"new/b.fsd", Rebuilt(6)}};
  cases.push_back(two);

  // A path typed without quotes: the whole line, blanks at its ends dropped,
  // where it names a file; otherwise the words the line splits into.
  Case typed = Pack("prompt_takes_a_typed_path_with_blanks", {});
  typed.files.push_back({"my pack/my data.fsd", Archive(2)});
  typed.options.input = "  {dir}/my pack/my data.fsd \n";
  typed.out = "Give me a archive!\r\n" + Listed(2) + Done();
  typed.written = {{"my pack/new/my data.fsd", Rebuilt(2)}};
  cases.push_back(typed);
  Case words = Pack("prompt_splits_a_line_that_names_no_file", {});
  words.options.input = "a.fsd b.fsd\n";
  words.out = "Give me a archive!\r\na.fsd:\r\n" + Listed(4) + "b.fsd:\r\n" + Listed(6) + Done();
  words.written = {{"new/a.fsd", Rebuilt(4, "NEW")}, {"new/b.fsd", Rebuilt(6)}};
  cases.push_back(words);

  Case named = Pack("prompt_takes_a_name_in_any_script", {});
  named.files.push_back({"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.fsd", Archive(2)});
  named.files.push_back({"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF_00.msg.z", "JA"});
  named.options.input = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.fsd\n";
  named.out = "Give me a archive!\r\n" + Listed(2) + Done();
  named.written = {{"new/\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.fsd", Rebuilt(2, "JA")}};
  cases.push_back(named);

  Case unpack = Pack("unpack_prompt_takes_a_path", {});
  unpack.tool = Tool::kFsdunpack;
  unpack.no_new_dir = true;
  unpack.options.input = "b.fsd\n";
  unpack.out = "Usage: fsdunpack ARCHIVE.fsd\r\n" + Listed(6) + ExtractSummary(1, 0) + "\r\n" + Done();
  unpack.written = {{"b_00.msg.z", Archive(6).substr(0x10)}};
  cases.push_back(unpack);

  Case missing = Pack("prompt_path_names_nothing", {});
  missing.options.input = "dta.fsd\n";
  missing.out = "Give me a archive!\r\n";
  missing.err = Report("EFOpenError", CannotOpen("dta.fsd", SystemError::kFileNotFound));
  cases.push_back(missing);

  Case blank = Pack("prompt_line_of_blanks_ends_the_run", {});
  blank.options.input = "  \t\n";
  blank.out = "Give me a archive!\r\n";
  cases.push_back(blank);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Options, EndToEnd, testing::ValuesIn(OptionCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(SeveralArchives, EndToEnd, testing::ValuesIn(SeveralArchiveCases()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(NewFolder, EndToEnd, testing::ValuesIn(NewFolderCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Prompt, EndToEnd, testing::ValuesIn(PromptCases()), CaseName);

}  // namespace
