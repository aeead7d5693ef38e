/*
 * Turns the events of a pass into what a person at a terminal reads. Begin resets the counts and
 * notes the entries with data, Advance adds up done bytes and entries under the mutex and now and
 * then redraws one progress line, and Replaced and Kept record names as they come. End takes the
 * progress line away before anything else is written. Once the pass is over, TellWhatWentIn or
 * TellKept writes a summary through options_.write, built by the free functions here, which make
 * the text without needing a view.
 */
#include "app/terminal_view.h"

#include <stdio.h>

#include <algorithm>
#include <chrono>

#include "archive/hex.h"
#include "archive/replacement_name.h"
#include "archive/table.h"
#include "platform/console.h"

namespace {

// Each line ends with CR LF, so an empty list gives empty text.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Callers only call this when count is greater than listed. For example, 25 names with 20 shown
// gives "  and 5 more".
std::string AndMore(size_t listed, size_t count) {
  return "  and " + std::to_string(count - listed) + " more";
}

// Divides by 2^20 and keeps one decimal, so 1572864 bytes gives "1.5".
std::string MiB(uint64_t bytes) {
  char text[32];
  snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1 << 20));
  return text;
}

}  // namespace

// With `log` there is no progress. The clock's epoch doesn't matter, since only differences
// between two readings are used.
TerminalViewOptions ToolViewOptions(bool log) {
  TerminalViewOptions options;
  options.progress = !log;
  if (log)
    options.write = [](std::string_view text) { ConsoleWriteToError(text); };
  else
    options.write = [](std::string_view text) { ConsoleWriteToTerminal(text); };
  options.now = [] {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  };
  return options;
}

std::vector<std::string> WhatWentInLines(uint64_t entries,
                                         const std::vector<ReplacedEntry>& replaced,
                                         const std::vector<NearMiss>& misses) {
  std::vector<std::string> lines;
  if (replaced.empty()) {
    lines.push_back("No replacement files found beside the archive.");
  } else {
    lines.push_back("Replaced " + std::to_string(replaced.size()) + " of " +
                    std::to_string(entries) + (entries == 1 ? " entry" : " entries"));
    // TellWhatWentIn sorts `replaced` by index and names only the first kNamesShown entries, which
    // is the same bound this loop uses.
    for (size_t i = 0; i < replaced.size() && i < kNamesShown; ++i) {
      const ReplacedEntry& entry = replaced[i];
      lines.push_back("  " + FormatHex(entry.index, 2) + "  " + entry.name + "  " +
                      std::to_string(entry.size) + (entry.size == 1 ? " byte" : " bytes") +
                      ", was " +
                      std::to_string(entry.old_length));
    }
    if (replaced.size() > kNamesShown) lines.push_back(AndMore(kNamesShown, replaced.size()));
  }
  if (!misses.empty()) {
    lines.push_back("Not used, though named like replacement files:");
    for (size_t i = 0; i < misses.size() && i < kNamesShown; ++i)
      lines.push_back("  " + NearMissText(misses[i]));
    if (misses.size() > kNamesShown) lines.push_back(AndMore(kNamesShown, misses.size()));
  }
  return lines;
}

// If `meant` is empty, only the note follows: "name: " plus the note. If both are empty, the text
// is just "name: ".
std::string NearMissText(const NearMiss& miss) {
  // The entry had its own file: this one is simply left out.
  if (miss.meant_went_in) return miss.name + ": not used, " + miss.meant + " went in";
  std::string line = miss.name + ": ";
  if (!miss.meant.empty()) line += "would go in as " + miss.meant;
  if (!miss.meant.empty() && !miss.entry_note.empty()) line += ", but ";
  return line + miss.entry_note;
}

std::vector<std::string> KeptLines(uint64_t count, const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  // A count of zero gives no lines, so TellKept writes empty text.
  if (count == 0) return lines;
  lines.push_back("Kept " + std::to_string(count) + (count == 1 ? " file" : " files") +
                  " that " + (count == 1 ? "was" : "were") +
                  " there already, not written over:");
  for (const std::string& name : names) lines.push_back("  " + name);
  // `names` holds at most kNamesShown names while `count` counts every kept file. For example, 23
  // kept gives 20 names and then "and 3 more".
  if (count > names.size()) lines.push_back(AndMore(names.size(), count));
  return lines;
}

std::string ProgressLine(uint64_t done_bytes, uint64_t total_bytes, uint64_t done_entries,
                         uint64_t total_entries) {
  // Integer percent, rounded down: 3 MiB of 4 gives 75. A total of zero means there is nothing to
  // do, so it shows 100. The cap at 100 holds if more bytes are done than the total.
  uint64_t percent = total_bytes == 0 ? 100 : done_bytes * 100 / total_bytes;
  if (percent > 100) percent = 100;
  return std::to_string(percent) + "%  " + MiB(done_bytes) + " of " + MiB(total_bytes) +
         " MiB  " + std::to_string(done_entries) + " of " + std::to_string(total_entries) +
         " entries";
}

TerminalView::TerminalView(TerminalViewOptions options) : options_(std::move(options)) {}

// Only entries with a nonzero Offset count toward the entry total. A `shown_` of -1 means progress
// has not been drawn yet in this pass.
void TerminalView::Begin(const TMas& items, uint64_t bytes) {
  with_data_ = SlotsWithData(items);
  replaced_.clear();
  kept_.clear();
  kept_count_ = 0;
  total_bytes_ = bytes;
  total_entries_ = 0;
  for (const TEntry& entry : items)
    if (entry.Offset != 0) ++total_entries_;
  done_bytes_ = done_entries_ = 0;
  started_ = options_.now();
  shown_ = -1;
}

// The counts always grow. The line appears only once show_after_seconds have passed since Begin,
// and after that at most once every update_every_seconds.
void TerminalView::Advance(uint64_t entries, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  done_entries_ += entries;
  done_bytes_ += bytes;
  if (!options_.progress) return;
  double now = options_.now();
  if (now - started_ < options_.show_after_seconds) return;
  if (shown_ >= 0 && now - shown_ < options_.update_every_seconds) return;
  shown_ = now;
  ShowProgress();
}

void TerminalView::ShowProgress() {
  std::string line = ProgressLine(done_bytes_, total_bytes_, done_entries_, total_entries_);
  // Rewritten in place: what a longer line before left is blanked.
  size_t width = line.size();
  // If the last line was 40 wide and this one is 35, it gets 5 spaces of padding, and the recorded
  // width stays 40.
  if (line.size() < shown_width_) line.append(shown_width_ - line.size(), ' ');
  options_.write("\r" + line);
  shown_width_ = width > shown_width_ ? width : shown_width_;
}

void TerminalView::Replaced(uint32_t index, uint64_t size, uint64_t old_length) {
  replaced_.push_back({index, std::string(), size, old_length});
}

void TerminalView::Kept(const std::string& name) {
  ++kept_count_;
  if (kept_.size() < kNamesShown) kept_.push_back(name);
}

void TerminalView::End() { Erase(); }

void TerminalView::Erase() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A width of 0 means nothing is on the terminal, for example when progress is off, so nothing is
  // written.
  if (shown_width_ == 0) return;
  options_.write("\r" + std::string(shown_width_, ' ') + "\r");
  shown_width_ = 0;
}

void TerminalView::TellWhatWentIn(const std::string& path,
                                  const std::vector<std::string>& folder_names) {
  // Replaced events need not come in index order. The list is sorted so it reads by index, and
  // names are looked up only for the entries that will be shown.
  std::set<uint32_t> used;
  for (const ReplacedEntry& entry : replaced_) used.insert(entry.index);
  std::stable_sort(replaced_.begin(), replaced_.end(),
                   [](const ReplacedEntry& a, const ReplacedEntry& b) { return a.index < b.index; });
  for (size_t i = 0; i < replaced_.size() && i < kNamesShown; ++i)
    replaced_[i].name = ReplacementName(path, replaced_[i].index);
  std::vector<NearMiss> misses = FindNearMisses(path, folder_names, with_data_, used);
  options_.write(Lines(WhatWentInLines(total_entries_, replaced_, misses)));
}

void TerminalView::TellKept() { options_.write(Lines(KeptLines(kept_count_, kept_))); }
