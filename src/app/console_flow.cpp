#include "app/console_flow.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "app/banner.h"
#include "app/command_options.h"
#include "app/failure_report.h"
#include "app/terminal_view.h"
#include "archive/refusals.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/program_info.h"
#include "util/ordered_work.h"

namespace {

// What the fast ways take of the address space at most beside the plain
// way's needs: threads with their stacks and heaps, views of the old
// archive, replacement files read ahead.
constexpr uint64_t kFastWaysAddressSpace = 256 << 20;

}  // namespace

Strategy FastStrategy() {
  // Under a tighter limit (ulimit -v) they would take the room the plain
  // way needs: such a run takes the plain way from the start, and so ends
  // as it does.
  if (AddressSpaceLimit() < kFastWaysAddressSpace) return PlainStrategy();
  Strategy fast;
  fast.worker_threads = WorkerThreads();
  fast.listed_lookup = true;
  fast.merged_copies = true;
  fast.kernel_copies = true;
  return fast;
}

bool PausesBeforeClosing(const ConsoleWindowFacts& window, RunEnd end) {
  // A window of this process alone, shown, reading from its own keyboard:
  // Explorer opened it, and it closes with the process.
  bool own_window =
      window.processes_attached == 1 && window.window_visible && window.input_is_the_console;
  return own_window && end != RunEnd::kNothingDone;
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

// Every name in the folder the archive lies in, for the near misses.
std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<std::string> names;
  ListDirectory(path.substr(0, DirectoryPartLength(path)),
                [&](const std::string& name, bool) { names.push_back(name); });
  std::sort(names.begin(), names.end());
  return names;
}

// The pass on one archive. The fast ways need memory of their own (a
// listing of the folder, threads, data read ahead): a pass that finds none
// before it has told anything is run again the plain way, which needs no
// more than that, so that a run completes wherever the plain way's does.
// Past that point each pass drops its work ahead itself where memory runs
// short.
void RunPass(const ConsoleTool& tool, const std::string& path, const Strategy& strategy,
             TerminalView* view) {
  uint64_t lines = ConsoleLinesWritten();
  try {
    tool.pass(path, strategy, view);
    return;
  } catch (const std::bad_alloc&) {
    if (!TakesFastWays(strategy) || ConsoleLinesWritten() != lines) throw;
  }
  tool.pass(path, PlainStrategy(), view);
}

void RunPasses(const ConsoleTool& tool, const std::vector<std::string>& paths,
               const Strategy& strategy, TerminalView* view) {
  RefuseConsoleIntoRun(paths, tool.rebuilds);
  for (const std::string& path : paths) {
    // As ls heads each of several folders: which archive the lines are of.
    if (paths.size() > 1) ConsoleWriteLine(path + ":");
    RunPass(tool, path, strategy, view);
    if (view != nullptr) {
      // Standard output first, so that the terminal shows it in order.
      ConsoleFlush();
      if (tool.rebuilds)
        view->TellWhatWentIn(path, FolderNames(path));
      else
        view->TellKept();
    }
  }
  ConsoleWriteLine("Done.");
}

// Everything but the wait before a window closes.
int Run(int argc, char** argv, const ConsoleTool& tool, const Strategy& strategy,
        RunEnd* end) {
  std::unique_ptr<TerminalView> view;
  try {
    ConsoleStart();
    // A person reads standard error: tell what goes on.
    if (ConsoleErrorIsTerminal()) view = std::make_unique<TerminalView>(ToolViewOptions());
    ToolRequest request = ParseArguments(CommandLineArguments(argc, argv), kSlashHelpOption);
    if (request.action == ToolRequest::Action::kHelp) {
      WriteLines(tool.help);
    } else if (request.action == ToolRequest::Action::kVersion) {
      ConsoleWriteLine(std::string(tool.name) + " " + kVersion);
    } else {
      ConsoleWriteLine(tool.banner);
      std::vector<std::string> paths = request.paths;
      if (paths.empty()) {
        ConsoleWriteLine(tool.prompt);
        ConsoleFlush();
        // A path typed or dropped into the window; several come as the
        // system's command line gives them, those with blanks quoted.
        std::string line;
        if (ConsoleReadLine(&line)) paths = SplitTypedLine(line);
      }
      if (!paths.empty()) {
        *end = RunEnd::kWorkDone;
        RunPasses(tool, paths, strategy, view.get());
      }
    }
    ConsoleFlush();
    return 0;
  } catch (const Failure& failure) {
    *end = RunEnd::kFailed;
    if (view) view->Erase();
    return ReportFailure(KindName(failure.kind), failure.message, failure.address);
  } catch (const std::bad_alloc&) {
    *end = RunEnd::kFailed;
    if (view) view->Erase();
    return ReportFailure(KindName(ErrorKind::EOutOfMemory), kOutOfMemory, nullptr);
  } catch (const std::exception& error) {
    *end = RunEnd::kFailed;
    if (view) view->Erase();
    return ReportFailure("Exception", error.what(), nullptr);
  }
}

}  // namespace

// Every failure of a run travels here as an exception and ends the process
// through the one failure report, with exit status 1.
int RunConsoleTool(int argc, char** argv, const ConsoleTool& tool, const Strategy& strategy) {
  NoteProgramPath(argc > 0 ? argv[0] : nullptr);
  RunEnd end = RunEnd::kNothingDone;
  int status = Run(argc, argv, tool, strategy, &end);
  if (PausesBeforeClosing(ConsoleWindow(), end)) {
    // Else the window, and what it says, would be gone at once.
    try {
      ConsoleWriteToTerminal("Press Enter to close.");
      std::string line;
      ConsoleReadLine(&line);
    } catch (const Failure&) {
      // Nothing more to read: the window closes.
    }
  }
  return status;
}
