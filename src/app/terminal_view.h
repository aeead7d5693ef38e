#ifndef FSDPACK_APP_TERMINAL_VIEW_H_
#define FSDPACK_APP_TERMINAL_VIEW_H_

#include <stdint.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/near_miss.h"
#include "archive/pass_events.h"

// What a person at a terminal is told beside the output a script reads: how
// far a long pass is, what went in, what was kept. It all goes to standard
// error, and only where that is a terminal; the tools make no view at all
// otherwise, but with --verbose, which sends what went in and what was kept
// there whatever it is (a log), without the progress.
struct TerminalViewOptions {
  bool progress = true;  // show how far a long pass is
  // Progress shows once a pass has taken this long, and is rewritten at
  // most this often.
  double show_after_seconds = 1.0;
  double update_every_seconds = 0.1;
  std::function<void(std::string_view)> write;  // to the terminal
  std::function<double()> now;                  // seconds, steadily
};

// The options the tools run with: the terminal behind standard error and a
// steady clock; with `log`, standard error whatever it is, and no progress.
TerminalViewOptions ToolViewOptions(bool log);

// An entry whose data came from a replacement file.
struct ReplacedEntry {
  uint32_t index;
  std::string name;  // given to those shown
  uint64_t size, old_length;
};

// How many names a list shows before "and N more".
constexpr size_t kNamesShown = 20;

class TerminalView : public PassEvents {
 public:
  explicit TerminalView(TerminalViewOptions options);

  void Begin(const TMas& items, uint64_t bytes) override;
  void Advance(uint64_t entries, uint64_t bytes) override;
  void Replaced(uint32_t index, uint64_t size, uint64_t old_length) override;
  void Kept(const std::string& name) override;
  void End() override;

  // Takes the progress line off the terminal, before anything else is
  // written there or to standard output: a failure report, say.
  void Erase();

  // fsdpack, once the archive at `path` is rebuilt: what went in, and the
  // near misses among `folder_names` (its folder, listed for this).
  void TellWhatWentIn(const std::string& path, const std::vector<std::string>& folder_names);
  // fsdunpack, once an archive is out: the names that were kept.
  void TellKept();

 private:
  void ShowProgress();

  TerminalViewOptions options_;
  std::mutex mutex_;  // Advance comes from workers too
  double started_ = 0, shown_ = -1;
  uint64_t total_bytes_ = 0, total_entries_ = 0, done_bytes_ = 0, done_entries_ = 0;
  size_t shown_width_ = 0;  // of the progress line on the terminal; 0: none
  std::vector<bool> with_data_;  // by index, for the near misses
  std::vector<ReplacedEntry> replaced_;
  std::vector<std::string> kept_;
  uint64_t kept_count_ = 0;
};

// The lines that tell what went in: "Replaced 2 of 14 entries" (of those
// with data) and one line
// per entry, at most kNamesShown of them and then "and N more"; or that none
// did. Then the near misses, each with the name that would go in.
std::vector<std::string> WhatWentInLines(uint64_t entries,
                                         const std::vector<ReplacedEntry>& replaced,
                                         const std::vector<NearMiss>& misses);
// A near miss as a line tells it: the name, and what would go in instead.
std::string NearMissText(const NearMiss& miss);
// The names kept: their count, and at most kNamesShown of them.
std::vector<std::string> KeptLines(uint64_t count, const std::vector<std::string>& names);
// The progress line: percent, MiB done of the total, entries.
std::string ProgressLine(uint64_t done_bytes, uint64_t total_bytes, uint64_t done_entries,
                         uint64_t total_entries);

#endif  // FSDPACK_APP_TERMINAL_VIEW_H_
