#include "app/console_flow.h"

#include <exception>
#include <new>
#include <vector>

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

// Every failure of a run travels here as an exception and ends the process
// through the one failure report, with exit status 1.
int RunConsoleTool(int argc, char** argv, const std::string& banner, const std::string& usage,
                   void (*pass)(const std::string& Path, const Strategy& strategy),
                   const Strategy& strategy) {
  NoteProgramPath(argc > 0 ? argv[0] : nullptr);
  try {
    ConsoleStart();
    ConsoleWriteLine(banner);
    std::vector<std::string> arguments = CommandLineArguments(argc, argv);
    if (arguments.empty()) {
      ConsoleWriteLine(usage);
      ConsoleFlush();
      ConsoleReadLine();
    } else {
      pass(arguments[0], strategy);
      ConsoleWriteLine("Done.");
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
