#include <gtest/gtest.h>

#include "app/console_flow.h"

namespace {

// Explorer's window is the process's alone, shown, and its input; cmd's is
// shared with cmd; a program that hides it, or a pipe, gives no reader.
TEST(PausesBeforeClosing, OnlyInAWindowOfItsOwnAfterWork) {
  struct {
    unsigned processes;
    bool visible;
    bool input_is_console;
    RunEnd end;
    bool pauses;
  } cases[] = {
      {1, true, true, RunEnd::kWorkDone, true},       // an archive dropped on the .exe
      {1, true, true, RunEnd::kFailed, true},         // its failure must be read
      {1, true, true, RunEnd::kNothingDone, false},   // an empty line at the prompt
      {2, true, true, RunEnd::kWorkDone, false},      // started from cmd or PowerShell
      {3, true, true, RunEnd::kFailed, false},        // from a script in cmd
      {1, false, true, RunEnd::kWorkDone, false},     // a hidden console
      {1, true, false, RunEnd::kWorkDone, false},     // input from a pipe or a file
      {0, false, false, RunEnd::kWorkDone, false},    // no console: a terminal, Wine
  };
  for (const auto& c : cases) {
    ConsoleWindowFacts window;
    window.processes_attached = c.processes;
    window.window_visible = c.visible;
    window.input_is_the_console = c.input_is_console;
    EXPECT_EQ(PausesBeforeClosing(window, c.end), c.pauses)
        << c.processes << " " << c.visible << " " << c.input_is_console << " "
        << static_cast<int>(c.end);
  }
}

}  // namespace
