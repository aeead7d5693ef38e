#include "app/console_flow.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "app/banner.h"
#include "app/command_options.h"
#include "app/failure_report.h"
#include "app/hints.h"
#include "app/reports.h"
#include "app/terminal_view.h"
#include "archive/entry_selection.h"
#include "archive/inspect.h"
#include "archive/rebuild.h"
#include "archive/refusals.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/file.h"
#include "platform/program_info.h"
#include "util/ordered_work.h"

namespace {

// Exit statuses beside 0 and the failure report's 1.
constexpr int kUsageErrorStatus = 2;   // an option unknown, or options that do not go together
constexpr int kDifferStatus = 1;       // --check: an archive differs, or is missing
constexpr int kCheckFailedStatus = 2;  // --check: an input could not be read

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
  fast.reserved_room = true;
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

// The paths a line typed or dropped at the prompt names: the whole line,
// blanks at its ends dropped, where that names a file (a path with blanks,
// typed without quotes); else the words the system's command line would
// split it into, those with blanks quoted.
std::vector<std::string> TypedPaths(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  size_t last = line.find_last_not_of(" \t");
  if (first != std::string::npos) {
    std::string whole = line.substr(first, last - first + 1);
    if (FileExists(whole)) return {whole};
  }
  return SplitTypedLine(line);
}

// The exit status of a failed run: 1, but for --check, where 1 tells that
// an archive differs, 2.
int FailedStatus(const ToolRequest& request, int status) {
  return request.mode == ToolRequest::Mode::kCheck ? kCheckFailedStatus : status;
}

// Every name in the folder the archive lies in, for the near misses.
std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<std::string> names;
  ListDirectory(path.substr(0, DirectoryPartLength(path)),
                [&](const std::string& name, bool) { names.push_back(name); });
  std::sort(names.begin(), names.end());
  return names;
}

// Whatever a pass tells, told to two listeners.
class TellingBoth : public PassEvents {
 public:
  TellingBoth(PassEvents& first, PassEvents* second) : first_(first), second_(second) {}
  void Begin(const TMas& items, uint64_t bytes) override {
    first_.Begin(items, bytes);
    if (second_ != nullptr) second_->Begin(items, bytes);
  }
  void Advance(uint64_t entries, uint64_t bytes) override {
    if (second_ != nullptr) second_->Advance(entries, bytes);
  }
  void Replaced(uint32_t index, uint64_t size, uint64_t old_length) override {
    first_.Replaced(index, size, old_length);
    if (second_ != nullptr) second_->Replaced(index, size, old_length);
  }
  void End() override {
    if (second_ != nullptr) second_->End();
  }

 private:
  PassEvents& first_;
  PassEvents* second_;
};

// What a run needs of its options and the tool for each archive.
struct RunContext {
  const ConsoleTool& tool;
  const ToolRequest& request;
  EntrySelection selection;
  TerminalView* view;
  bool all_match = true;  // --check
  std::string current;    // the archive being worked on
};

// The work on one archive, as the run's mode asks.
void RunMode(RunContext& run, const std::string& path, const Strategy& strategy) {
  bool json = run.request.json;
  switch (run.request.mode) {
    case ToolRequest::Mode::kRun:
      run.tool.pass(path, strategy, run.selection, run.view);
      return;
    case ToolRequest::Mode::kList:
      WriteListing(path, ReadArchiveTable(path, strategy, run.selection), run.selection, json);
      return;
    case ToolRequest::Mode::kDryRun: {
      DryRunRecord record;
      TellingBoth events(record, run.view);
      RebuildResult result = RebuildArchive(path, strategy, &events, WriterTarget::kNothing);
      std::set<uint32_t> used;
      for (uint32_t index = 0; index < record.replaced.size(); ++index)
        if (record.replaced[index] >= 0) used.insert(index);
      WriteDryRun(path, result, record, run.selection,
                  FindNearMisses(path, FolderNames(path), record.with_data, used), json);
      return;
    }
    case ToolRequest::Mode::kCheck: {
      RebuildResult result = RebuildArchive(path, strategy, run.view, WriterTarget::kComparison);
      run.all_match = run.all_match && !result.missing && !result.differs;
      WriteCheck(path, result, json);
      return;
    }
  }
}

// The pass on one archive. The fast ways need memory of their own (a
// listing of the folder, threads, data read ahead): a pass that finds none
// before it has told anything is run again the plain way, which needs no
// more than that, so that a run completes wherever the plain way's does.
// Past that point each pass drops its work ahead itself where memory runs
// short. With --json a failure also ends the archive's line.
void RunPass(RunContext& run, const std::string& path, const Strategy& strategy) {
  uint64_t lines = ConsoleLinesWritten();
  try {
    try {
      RunMode(run, path, strategy);
      return;
    } catch (const std::bad_alloc&) {
      if (!TakesFastWays(strategy) || ConsoleLinesWritten() != lines) throw;
    }
    RunMode(run, path, PlainStrategy());
  } catch (const Failure& failure) {
    if (run.request.json) WriteJsonFailure(path, KindName(failure.kind), failure.message);
    throw;
  }
}

void RunPasses(RunContext& run, const std::vector<std::string>& paths,
               const Strategy& strategy) {
  ToolRequest::Mode mode = run.request.mode;
  bool own_work = mode == ToolRequest::Mode::kRun;
  // A new archive is written or read but in a listing.
  RefuseConsoleIntoRun(paths, run.tool.rebuilds && mode != ToolRequest::Mode::kList);
  for (const std::string& path : paths) {
    run.current = path;
    // As ls heads each of several folders: which archive the lines are of.
    if (paths.size() > 1 && own_work) ConsoleWriteLine(path + ":");
    RunPass(run, path, strategy);
    if (run.view != nullptr && own_work) {
      // Standard output first, so that the terminal shows it in order.
      ConsoleFlush();
      if (run.tool.rebuilds)
        run.view->TellWhatWentIn(path, FolderNames(path));
      else
        run.view->TellKept();
    }
  }
  if (!run.request.json) ConsoleWriteLine("Done.");
}

// A usage error: one line on standard error, and the status that tells it.
int ReportUsageError(const ConsoleTool& tool, const std::string& wrong) {
  ConsoleWriteFailureReport(std::string(tool.name) + ": " + wrong + ". See " + tool.name +
                            " --help.\r\n");
  return kUsageErrorStatus;
}

// Everything but the wait before a window closes.
int Run(int argc, char** argv, const ConsoleTool& tool, const Strategy& strategy,
        RunEnd* end) {
  std::unique_ptr<TerminalView> view;
  ToolRequest request;
  RunContext run{tool, request, EntrySelection(), nullptr, true, std::string()};
  try {
    ConsoleStart();
    request = ParseArguments(CommandLineArguments(argc, argv),
                             AcceptedOptions{kSlashHelpOption, tool.rebuilds});
    if (request.action == ToolRequest::Action::kUsageError)
      return ReportUsageError(tool, request.wrong);
    // A person reads standard error: tell what goes on; or a log, with
    // --verbose, which is told what went in, without the progress.
    if (ConsoleErrorIsTerminal())
      view = std::make_unique<TerminalView>(ToolViewOptions(false));
    else if (request.verbose)
      view = std::make_unique<TerminalView>(ToolViewOptions(true));
    if (request.action == ToolRequest::Action::kHelp) {
      WriteLines(tool.help);
    } else if (request.action == ToolRequest::Action::kVersion) {
      ConsoleWriteLine(std::string(tool.name) + " " + kVersion);
    } else {
      run.view = view.get();
      if (request.has_entries) run.selection = ParseEntryList(request.entries);
      if (!request.json) ConsoleWriteLine(tool.banner);
      std::vector<std::string> paths = ExpandWildcards(request.paths);
      if (paths.empty()) {
        ConsoleWriteLine(tool.prompt);
        ConsoleFlush();
        std::string line;
        if (ConsoleReadLine(&line)) paths = ExpandWildcards(TypedPaths(line));
      }
      if (!paths.empty()) {
        *end = RunEnd::kWorkDone;
        RunPasses(run, paths, strategy);
      }
      ConsoleFlush();
      if (!run.all_match) return kDifferStatus;
    }
    ConsoleFlush();
    return 0;
  } catch (const Failure& failure) {
    *end = RunEnd::kFailed;
    if (view) view->Erase();
    int status = FailedStatus(request, ReportFailure(KindName(failure.kind), failure.message,
                                                     failure.address));
    // A person is told, beside the report, what went wrong and what to do.
    if (ConsoleErrorIsTerminal()) {
      for (const std::string& line :
           FailureHints(failure, {run.current, tool.rebuilds, run.selection}))
        ConsoleWriteToTerminal(line + "\r\n");
    }
    return status;
  } catch (const std::bad_alloc&) {
    *end = RunEnd::kFailed;
    if (view) view->Erase();
    return FailedStatus(request,
                        ReportFailure(KindName(ErrorKind::EOutOfMemory), kOutOfMemory, nullptr));
  } catch (const std::exception& error) {
    *end = RunEnd::kFailed;
    if (view) view->Erase();
    return FailedStatus(request, ReportFailure("Exception", error.what(), nullptr));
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
