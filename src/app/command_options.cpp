/*
 * Turns a tool's arguments into a ToolRequest in one pass from left to right. TakeMode handles the
 * three mode options, and UsageError builds the result for anything that fails. The checks of
 * combinations wait until after the loop, once every option is known. A usage error found in the
 * loop ends parsing at once, even after --help.
 */
#include "app/command_options.h"

namespace {

using Action = ToolRequest::Action;
using Mode = ToolRequest::Mode;

// Every other field keeps its default, so paths and options read before the error are dropped.
ToolRequest UsageError(const std::string& wrong) {
  ToolRequest request;
  request.action = Action::kUsageError;
  request.wrong = wrong;
  return request;
}

// Whether `argument` set the mode of `request`: false for no mode option.
// A second, other mode is a usage error, written to `wrong`.
bool TakeMode(const std::string& argument, const AcceptedOptions& accepted, ToolRequest* request,
              std::string* wrong) {
  Mode mode;
  if (argument == "--list" || argument == "-l")
    mode = Mode::kList;
  else if (accepted.rebuilds && (argument == "--dry-run" || argument == "-n"))
    mode = Mode::kDryRun;
  else if (accepted.rebuilds && argument == "--check")
    mode = Mode::kCheck;
  else
    return false;
  // Repeating the same mode is allowed; only a different second mode is an error, such as --list
  // then -n.
  if (request->mode != Mode::kRun && request->mode != mode)
    *wrong = "'" + argument + "' cannot go with another of --list, --dry-run and --check";
  request->mode = mode;
  return true;
}

}  // namespace

ToolRequest ParseArguments(const std::vector<std::string>& arguments,
                           const AcceptedOptions& accepted) {
  ToolRequest request;
  bool options_ended = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended) {
      request.paths.push_back(argument);
      continue;
    }
    std::string wrong;
    Action action = Action::kRun;
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h" ||
               (accepted.slash_help && argument == "/?")) {
      action = Action::kHelp;
    } else if (argument == "--version") {
      action = Action::kVersion;
    } else if (TakeMode(argument, accepted, &request, &wrong)) {
      if (!wrong.empty()) return UsageError(wrong);
    } else if (argument == "--json") {
      request.json = true;
    } else if (argument == "--verbose" || argument == "-v") {
      request.verbose = true;
    } else if (argument == "--entries" || argument.compare(0, 10, "--entries=") == 0) {
      // The separate form takes the next argument whatever it is, even one that begins with '-';
      // only a missing one is an error.
      if (argument == "--entries" && i + 1 == arguments.size())
        return UsageError("'--entries' needs a list of entries, such as 0A,10-1F");
      request.has_entries = true;
      request.entries = argument == "--entries" ? arguments[++i] : argument.substr(10);
    } else if (!argument.empty() && argument[0] == '-') {
      return UsageError("unknown option '" + argument + "'");
    } else {
      request.paths.push_back(argument);
    }
    // Only the first --help or --version counts; later ones leave the action as it is.
    if (action != Action::kRun && request.action == Action::kRun) request.action = action;
  }
  if (request.action != Action::kRun) return request;
  if (request.json && request.mode == Mode::kRun)
    return UsageError(accepted.rebuilds ? "'--json' goes with --list, --dry-run or --check"
                                        : "'--json' goes with --list");
  // Without rebuilds (fsdunpack), --entries goes with any mode, since it also narrows what a plain
  // run takes out.
  if (request.has_entries && accepted.rebuilds && request.mode != Mode::kList &&
      request.mode != Mode::kDryRun)
    return UsageError("'--entries' goes with --list or --dry-run");
  return request;
}
