#ifndef FSDPACK_APP_COMMAND_OPTIONS_H_
#define FSDPACK_APP_COMMAND_OPTIONS_H_

#include <string>
#include <vector>

// What a command line asks of a tool.
struct ToolRequest {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  // The archives to work on, in the order given.
  std::vector<std::string> paths;
};

// Reads the options anywhere before "--": "--help" and "-h" (and "/?" with
// `slash_help`, as the system's own programs take it), "--version"; the
// first of them decides. Every other argument is a path, "-x" too, so that
// a mistyped option fails as the file it names would.
ToolRequest ParseArguments(const std::vector<std::string>& arguments, bool slash_help);

#endif  // FSDPACK_APP_COMMAND_OPTIONS_H_
