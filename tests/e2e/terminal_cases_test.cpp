// Standard error on a terminal, standard output on a pipe or a file: a
// person is also told what went in, what was missed and what was kept. The
// same runs with standard error redirected write exactly what a script has
// always read.

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/archive_builder.h"

namespace {

constexpr uint32_t kHeaderWord = 0x7E44;

// Four entries of 4 bytes each, right after the table.
std::string FourEntries() {
  return OldArchive(kHeaderWord, {{0x28, 0}, {0x2C, 1}, {0x30, 2}, {0x34, 3}}, 0x38);
}

std::string Listed() { return Listing({{0x28, 4}, {0x2C, 4}, {0x30, 4}, {0x34, 4}}); }

// `first` in place of entry 0, the rest as they were.
std::string Rebuilt(const std::string& first) {
  std::string old = FourEntries();
  std::string created = Table(kHeaderWord, {{0x30, 0}, {0x40, 1}, {0x50, 2}, {0x60, 3}});
  Put(&created, 0x30, first);
  Put(&created, 0x40, old.substr(0x2C, 4));
  Put(&created, 0x50, old.substr(0x30, 4));
  Put(&created, 0x60, old.substr(0x34, 4));
  return created;
}

// Each case twice: on a terminal with `terminal` on standard error, and
// redirected with nothing there.
void AddBoth(std::vector<Case>* cases, Case c, const std::string& terminal) {
  Case redirected = c;
  redirected.name += "_redirected";
  cases->push_back(redirected);
  c.name += "_on_a_terminal";
  c.options.stderr_terminal = true;
  c.err = terminal;
  c.status = 0;
  cases->push_back(c);
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  Case used;
  used.name = "what_went_in_and_a_near_miss";
  used.files = {{"a.fsd", FourEntries()}, {"a_00.msg.z", "NEW"}, {"a_3.msg.z", "missed"}};
  used.arguments = {"a.fsd"};
  used.out = Listed() + "Done.\r\n";
  used.written = {{"new/a.fsd", Rebuilt("NEW")}};
  AddBoth(&cases, used,
          "Replaced 1 of 4 entries\r\n"
          "  00  a_00.msg.z  3 bytes, was 4\r\n"
          "Not used, though named like replacement files:\r\n"
          "  a_3.msg.z: would go in as a_03.msg.z\r\n");

  Case none = used;
  none.name = "no_replacement_files";
  none.files = {{"a.fsd", FourEntries()}};
  none.written = {{"new/a.fsd", Rebuilt(FourEntries().substr(0x28, 4))}};
  AddBoth(&cases, none, "No replacement files found beside the archive.\r\n");

  Case kept;
  kept.name = "unpack_tells_the_names_kept";
  kept.tool = Tool::kFsdunpack;
  kept.no_new_dir = true;
  kept.files = {{"a.fsd", FourEntries()}, {"a_00.msg.z", "EDITED"}, {"a_02.msg.z", "OLD"}};
  kept.arguments = {"a.fsd"};
  kept.out = Listed() + "2 files written, 2 kept.\r\nDone.\r\n";
  kept.written = {{"a_01.msg.z", FourEntries().substr(0x2C, 4)},
                  {"a_03.msg.z", FourEntries().substr(0x34, 4)}};
  AddBoth(&cases, kept,
          "Kept 2 files that were there already, not written over:\r\n"
          "  a_00.msg.z\r\n"
          "  a_02.msg.z\r\n");

  return cases;
}

INSTANTIATE_TEST_SUITE_P(Terminal, EndToEnd, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
