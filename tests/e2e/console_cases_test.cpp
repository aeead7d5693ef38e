// Standard handles that lead where they must not, on every system: output
// that a shell's redirection sends into a file the run reads or writes, and
// input that is closed while the usage line waits for it.

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/archive_builder.h"

namespace {

constexpr uint32_t kHeaderWord = 0x0BAD;

std::string SmallArchive() { return OldArchive(kHeaderWord, {{0x10, 1}}, 0x20); }

// An archive of as many entries of a byte each, entry 0x9C4 among them.
constexpr uint32_t kManyEntries = 3000;
constexpr uint32_t kManyTableEnd = 8 + 8 * kManyEntries;

// A run whose standard output (or error, with `into_error`) goes into
// `target` as "> target" (">> target" with `append`) would send it.
Case Redirected(const std::string& name, Tool tool, const std::string& target, bool append,
                bool into_error = false) {
  Case c;
  c.name = name;
  c.tool = tool;
  c.files = {{"a.fsd", SmallArchive()}, {"a_00.msg.z", "precious"}};
  c.arguments = {"a.fsd"};
  (into_error ? c.options.stderr_into : c.options.stdout_into) = target;
  c.options.append = append;
  // The refusal names the file refused; nothing of the run lands in it.
  c.err = Report("EFCreateError", CannotCreate(target, SystemError::kBusy), tool);
  if (!append) c.written = {{target, ""}};  // the shell emptied it
  c.no_new_dir = tool == Tool::kFsdunpack;
  return c;
}

std::vector<Case> AllCases() {
  Case into_new = Redirected("pack_output_into_the_new_archive", Tool::kFsdpack, "new/a.fsd", false);
  Case onto_archive = Redirected("pack_output_appended_to_the_archive", Tool::kFsdpack, "a.fsd", true);
  Case onto_replacement =
      Redirected("pack_output_appended_to_a_replacement", Tool::kFsdpack, "a_00.msg.z", true);
  // The report itself would land in the file: it is dropped, the status stays.
  Case error_onto_archive =
      Redirected("pack_error_appended_to_the_archive", Tool::kFsdpack, "a.fsd", true, true);
  error_onto_archive.err = "";
  error_onto_archive.status = 1;
  error_onto_archive.out = "";

  Case unpack_into_name =
      Redirected("unpack_output_into_an_entry_name", Tool::kFsdunpack, "a_00.msg.z", false);
  unpack_into_name.files = {{"a.fsd", SmallArchive()}};
  // Refused before the table is read, so a short table fails no earlier.
  Case unpack_short_table =
      Redirected("unpack_output_into_a_name_of_a_short_table", Tool::kFsdunpack, "a_00.msg.z", false);
  unpack_short_table.files = {{"a.fsd", OldArchive(kHeaderWord, {{0x18, 1}, {0x20, 2}}, 0x18)}};
  Case unpack_onto_archive =
      Redirected("unpack_output_appended_to_the_archive", Tool::kFsdunpack, "a.fsd", true);
  unpack_onto_archive.files = {{"a.fsd", SmallArchive()}};

  // Among thousands of entries, the file the output goes into is found far
  // down the table all the same, and named as the one refused.
  std::vector<Slot> slots;
  for (uint32_t i = 0; i < kManyEntries; ++i) slots.push_back({kManyTableEnd + i, i});
  std::string many = OldArchive(kHeaderWord, slots, kManyTableEnd + kManyEntries);
  Case far_replacement = Redirected("pack_output_appended_to_a_replacement_far_down",
                                    Tool::kFsdpack, "a_9C4.msg.z", true);
  far_replacement.files = {{"a.fsd", many}, {"a_9C4.msg.z", "precious"}};
  Case far_name = Redirected("unpack_output_into_an_entry_name_far_down", Tool::kFsdunpack,
                             "a_9C4.msg.z", false);
  far_name.files = {{"a.fsd", many}};

  // The usage line waits for Enter; input that is closed ends the wait.
  std::vector<Case> cases = {into_new,          onto_archive,       onto_replacement,
                             error_onto_archive, unpack_into_name,   unpack_short_table,
                             unpack_onto_archive, far_replacement,   far_name};

  // Several archives: a redirection into a later archive's files is refused
  // before the first archive's output, which is long enough to leave the
  // output buffer, goes anywhere: the file is untouched.
  for (Tool tool : {Tool::kFsdpack, Tool::kFsdunpack}) {
    const char* prefix = tool == Tool::kFsdpack ? "pack_" : "unpack_";
    std::vector<std::string> targets = {"b.fsd", "b_00.msg.z"};
    if (tool == Tool::kFsdpack) targets.push_back("new/b.fsd");
    for (const std::string& target : targets) {
      for (bool into_error : {false, true}) {
        std::string name = std::string(prefix) + (into_error ? "error" : "output") +
                           "_appended_to_a_later_archives_" +
                           (target == "b.fsd" ? "archive" : target == "new/b.fsd"
                                                                  ? "new_archive"
                                                                  : "replacement");
        Case later = Redirected(name, tool, target, true, into_error);
        later.files = {{"a.fsd", many}, {"b.fsd", SmallArchive()}, {"b_00.msg.z", "precious"}};
        if (target == "new/b.fsd") later.files.push_back({"new/b.fsd", "an earlier run's"});
        // An archive that names nothing comes first: its report, too, would
        // have gone into the file.
        later.arguments = {"missing.fsd", "a.fsd", "b.fsd"};
        if (into_error) {
          later.err = "";
          later.status = 1;
          later.out = "";
        }
        cases.push_back(later);
      }
    }
  }
  for (Tool tool : {Tool::kFsdpack, Tool::kFsdunpack}) {
    Case usage;
    usage.name = tool == Tool::kFsdpack ? "pack_usage_with_input_closed"
                                        : "unpack_usage_with_input_closed";
    usage.tool = tool;
    usage.options.input_closed = true;
    usage.out = tool == Tool::kFsdpack ? "Give me a archive!\r\n"
                                       : "Usage: fsdunpack ARCHIVE.fsd\r\n";
    cases.push_back(usage);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Console, EndToEnd, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
