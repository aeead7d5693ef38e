// What a person at a terminal is told: the lines, and the progress line
// that is rewritten in place and erased before anything else.

#include <gtest/gtest.h>

#include "app/terminal_view.h"

namespace {

// WhatWentInLines writes each index as two upper-case hex digits, so 0x0A reads "0A" and 3 reads
// "03". The header line gives the count of replacements and the total number of entries.
TEST(WhatWentInLines, ReplacedEntriesAndNearMisses) {
  std::vector<ReplacedEntry> two = {{0x0A, "data_0A.msg.z", 120, 100}, {3, "data_03.msg.z", 0, 7}};
  EXPECT_EQ(WhatWentInLines(14, two, {}),
            (std::vector<std::string>{"Replaced 2 of 14 entries",
                                      "  0A  data_0A.msg.z  120 bytes, was 100",
                                      "  03  data_03.msg.z  0 bytes, was 7"}));
  // With no replacements and no near misses, the result is a single line and has no header.
  EXPECT_EQ(WhatWentInLines(1, {}, {}),
            std::vector<std::string>{"No replacement files found beside the archive."});
  // The wording depends on which fields are set. A meant name alone gives "would go in as". A note
  // alone is printed as it is. Both join with ", but". When the last field is true, the meant file
  // went in instead.
  std::vector<NearMiss> misses = {{"data_3.msg.z", "data_03.msg.z", "", false},
                                  {"data_02.msg.z", "", "entry 02 has no data", false},
                                  {"data_2.msg.z", "data_02.msg.z", "entry 02 has no data", false},
                                  {"data_0.msg.z", "data_00.msg.z", "", true}};
  // When a count is 1, the singular forms "entry" and "byte" are used.
  EXPECT_EQ(WhatWentInLines(1, {{0, "data_00.msg.z", 1, 1}}, misses),
            (std::vector<std::string>{
                "Replaced 1 of 1 entry", "  00  data_00.msg.z  1 byte, was 1",
                "Not used, though named like replacement files:",
                "  data_3.msg.z: would go in as data_03.msg.z",
                "  data_02.msg.z: entry 02 has no data",
                "  data_2.msg.z: would go in as data_02.msg.z, but entry 02 has no data",
                "  data_0.msg.z: not used, data_00.msg.z went in"}));
}

TEST(WhatWentInLines, LongListsEndInACount) {
  std::vector<ReplacedEntry> many;
  for (uint32_t i = 0; i < 25; ++i) many.push_back({i, "x", 1, 1});
  std::vector<std::string> lines = WhatWentInLines(300, many, {});
  // Only kNamesShown names are listed before the count line. With 25 entries ending in "and 5
  // more", kNamesShown is 20.
  ASSERT_EQ(lines.size(), 1 + kNamesShown + 1);
  EXPECT_EQ(lines.front(), "Replaced 25 of 300 entries");
  EXPECT_EQ(lines.back(), "  and 5 more");

  std::vector<std::string> shown(kNamesShown, "a_00.msg.z");
  // The first argument is the full count, so 23 kept files less the 20 shown leaves "3 more".
  EXPECT_EQ(KeptLines(23, shown).back(), "  and 3 more");
  EXPECT_EQ(KeptLines(1, {"a_00.msg.z"}),
            (std::vector<std::string>{"Kept 1 file that was there already, not written over:",
                                      "  a_00.msg.z"}));
  EXPECT_TRUE(KeptLines(0, {}).empty());
}

// The injected clock and writer let the test move time by hand and capture every byte sent to the
// terminal.
TEST(TerminalView, ProgressAfterADelayRewrittenThenErased) {
  double now = 0;
  std::string terminal;
  TerminalViewOptions options;
  options.show_after_seconds = 1.0;
  options.update_every_seconds = 0.1;
  options.write = [&](std::string_view text) { terminal += text; };
  options.now = [&] { return now; };
  TerminalView view(options);
  // Item 2 has 0 in its second field and is not counted, which is why the totals read "of 3
  // entries".
  TMas items = {{0, 0x10, 0}, {1, 0x20, 0}, {2, 0, 0}, {3, 0x30, 0}};
  view.Begin(items, 3 << 20);

  // At time 0 the show_after_seconds delay of 1.0 has not passed, so nothing is written.
  view.Advance(1, 1 << 20);  // quick work shows nothing
  EXPECT_EQ(terminal, "");
  now = 1.5;
  view.Advance(1, 1 << 20);
  // 2 MiB of 3 gives 66%, truncated rather than rounded. The leading carriage return lets the next
  // update overwrite this line.
  EXPECT_EQ(terminal, "\r66%  2.0 of 3.0 MiB  2 of 3 entries");
  // Only 0.05 seconds have passed, which is under update_every_seconds of 0.1.
  now = 1.55;  // too soon for another update
  view.Advance(0, 0);
  EXPECT_EQ(terminal, "\r66%  2.0 of 3.0 MiB  2 of 3 entries");
  terminal.clear();
  now = 1.7;
  view.Advance(1, 1 << 20);
  EXPECT_EQ(terminal, "\r100%  3.0 of 3.0 MiB  3 of 3 entries");
  terminal.clear();
  // Erased before anything else is written: spaces over the widest line.
  view.End();
  // The widest line shown, "100%  3.0 of 3.0 MiB  3 of 3 entries", is 36 characters long.
  EXPECT_EQ(terminal, "\r" + std::string(36, ' ') + "\r");
  terminal.clear();
  // End has already erased the line, so a second erase writes nothing.
  view.Erase();  // once only
  EXPECT_EQ(terminal, "");
}

}  // namespace
