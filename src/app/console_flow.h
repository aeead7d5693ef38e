#ifndef FSDPACK_APP_CONSOLE_FLOW_H_
#define FSDPACK_APP_CONSOLE_FLOW_H_

#include <string>

#include "archive/entry_selection.h"
#include "archive/strategy.h"
#include "platform/console.h"

class PassEvents;

// The strategy the tools run: every fast way the system allows.
Strategy FastStrategy();

// What sets one tool apart in the run they share.
struct ConsoleTool {
  const char* name;    // as --version names it
  std::string banner;  // the first line of every run
  std::string prompt;  // the line that asks for an archive
  std::string help;    // --help's text, lines ending in "\n"
  // The work on one archive, given its path exactly as typed, on the
  // entries `selection` names (fsdunpack); `events` is what a person at a
  // terminal sees of it, or null.
  void (*pass)(const std::string& Path, const Strategy& strategy,
               const EntrySelection& selection, PassEvents* events);
  // Whether the pass writes a new archive for each (fsdpack): a terminal is
  // then told after each archive what went in, else which names were kept.
  bool rebuilds;
};

// The run both tools share: --help or --version alone; else the banner, and
// `pass` on each archive named, in order ("path:" before each where there
// are several), then "Done."; or with --list, --dry-run or --check, what
// those show of each (with --json, one JSON line each and nothing else).
// Without an archive the prompt waits for one input line, which names the
// archives as a command line would. The first failure ends the run in the
// failure report. Returns the exit status: 0; 1 after a failure, or where
// --check finds an archive that differs (2 after its failure); 2 after a
// usage error, with nothing read or written.
// Where standard error is a terminal, a person is also told there how far a
// long pass is and what went in. A window opened for this run alone (from
// Explorer) waits for Enter before it closes.
int RunConsoleTool(int argc, char** argv, const ConsoleTool& tool, const Strategy& strategy);

// How a run ended, for the wait before its window closes.
enum class RunEnd { kNothingDone, kWorkDone, kFailed };

// Whether the run waits for Enter before it ends: its console window was
// opened for it alone, is shown, and is where input comes from, and the run
// did work or failed (not after an empty line at the prompt, which the user
// just typed).
bool PausesBeforeClosing(const ConsoleWindowFacts& window, RunEnd end);

#endif  // FSDPACK_APP_CONSOLE_FLOW_H_
