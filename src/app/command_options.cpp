#include "app/command_options.h"

ToolRequest ParseArguments(const std::vector<std::string>& arguments, bool slash_help) {
  ToolRequest request;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (!options_ended) {
      ToolRequest::Action action = ToolRequest::Action::kRun;
      if (argument == "--") {
        options_ended = true;
        continue;
      }
      if (argument == "--help" || argument == "-h" || (slash_help && argument == "/?"))
        action = ToolRequest::Action::kHelp;
      else if (argument == "--version")
        action = ToolRequest::Action::kVersion;
      if (action != ToolRequest::Action::kRun) {
        if (request.action == ToolRequest::Action::kRun) request.action = action;
        continue;
      }
    }
    request.paths.push_back(argument);
  }
  return request;
}
