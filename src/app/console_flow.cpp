#include "app/console_flow.h"

#include <exception>
#include <new>
#include <vector>

#include "app/banner.h"
#include "app/command_options.h"
#include "app/failure_report.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/program_info.h"
#include "util/ordered_work.h"

Strategy FastStrategy() {
  Strategy fast;
  fast.worker_threads = WorkerThreads();
  fast.listed_lookup = true;
  fast.merged_copies = true;
  fast.kernel_copies = true;
  return fast;
}

namespace {

void WriteLines(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ConsoleWriteLine(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
}

void RunPasses(const ConsoleTool& tool, const std::vector<std::string>& paths,
               const Strategy& strategy) {
  for (const std::string& path : paths) {
    // As ls heads each of several folders: which archive the lines are of.
    if (paths.size() > 1) ConsoleWriteLine(path + ":");
    tool.pass(path, strategy);
  }
  ConsoleWriteLine("Done.");
}

}  // namespace

// Every failure of a run travels here as an exception and ends the process
// through the one failure report, with exit status 1.
int RunConsoleTool(int argc, char** argv, const ConsoleTool& tool, const Strategy& strategy) {
  NoteProgramPath(argc > 0 ? argv[0] : nullptr);
  try {
    ConsoleStart();
    ToolRequest request = ParseArguments(CommandLineArguments(argc, argv), kSlashHelpOption);
    if (request.action == ToolRequest::Action::kHelp) {
      WriteLines(tool.help);
    } else if (request.action == ToolRequest::Action::kVersion) {
      ConsoleWriteLine(std::string(tool.name) + " " + kVersion);
    } else {
      ConsoleWriteLine(tool.banner);
      if (!request.paths.empty()) {
        RunPasses(tool, request.paths, strategy);
      } else {
        ConsoleWriteLine(tool.prompt);
        ConsoleFlush();
        // A path typed or dropped into the window; several come as a
        // command line does, those with blanks in double quotes.
        std::string line;
        if (ConsoleReadLine(&line)) {
          std::vector<std::string> paths = SplitCommandLine(line);
          if (!paths.empty()) RunPasses(tool, paths, strategy);
        }
      }
    }
    ConsoleFlush();
    return 0;
  } catch (const Failure& failure) {
    return ReportFailure(KindName(failure.kind), failure.message, failure.address);
  } catch (const std::bad_alloc&) {
    return ReportFailure(KindName(ErrorKind::EOutOfMemory), kOutOfMemory, nullptr);
  } catch (const std::exception& error) {
    return ReportFailure("Exception", error.what(), nullptr);
  }
}
