#ifndef FSDPACK_APP_CONSOLE_FLOW_H_
#define FSDPACK_APP_CONSOLE_FLOW_H_

#include <string>

#include "archive/strategy.h"

// The strategy the tools run: every fast way the system allows.
Strategy FastStrategy();

// What sets one tool apart in the run they share.
struct ConsoleTool {
  const char* name;    // as --version names it
  std::string banner;  // the first line of every run
  std::string prompt;  // the line that asks for an archive
  std::string help;    // --help's text, lines ending in "\n"
  // The work on one archive, given its path exactly as typed.
  void (*pass)(const std::string& Path, const Strategy& strategy);
};

// The run both tools share: --help or --version alone; else the banner, and
// `pass` on each archive named, in order ("path:" before each where there
// are several), then "Done.". Without an archive the prompt waits for one
// input line, which names the archives as a command line would. The first
// failure ends the run in the failure report. Returns the exit status: 0,
// or 1 after a failure.
int RunConsoleTool(int argc, char** argv, const ConsoleTool& tool, const Strategy& strategy);

#endif  // FSDPACK_APP_CONSOLE_FLOW_H_
