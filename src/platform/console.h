#ifndef FSDPACK_PLATFORM_CONSOLE_H_
#define FSDPACK_PLATFORM_CONSOLE_H_

#include <stdint.h>

#include <string>
#include <string_view>

#include "platform/file.h"

// Standard output, buffered here: on a terminal every line is written when it
// ends, to a file or a pipe in large blocks. Bytes go out exactly as given.
// A failed write or read raises EInOutError with the I/O result's message.

// Prepares the process's standard handles; call first.
void ConsoleStart();

// Writes `text` and CR LF.
void ConsoleWriteLine(std::string_view text);
// Writes `text` alone: a long line in pieces, ended by ConsoleWriteLine.
void ConsoleWrite(std::string_view text);
// How many lines ConsoleWriteLine has taken so far.
uint64_t ConsoleLinesWritten();
void ConsoleFlush();

// Waits for one line on standard input and gives it without its line end.
// False at the end of the input, which is no failure. A console that gives
// characters rather than bytes (Windows) is read as such, so that every name
// typed or dropped into it arrives whole.
bool ConsoleReadLine(std::string* line);

// Whether standard output or standard error writes into a regular file,
// which may be one the run reads or writes, and is not cut off from it.
bool ConsoleWritesIntoAFile();

// Cuts standard output and standard error off from `file` where they write
// into it (the shell opened it for them: "> new/data.fsd"): nothing more of
// the run's goes there, what waits for standard output included, not even a
// failure report. Whether either did.
bool DisconnectConsoleFrom(const FileIdentity& file);

// Standard error as a person reads it: whether it is a terminal (a console
// on Windows), and text written straight to it there, names in any script
// included. Nothing goes there when it is not a terminal.
bool ConsoleErrorIsTerminal();
void ConsoleWriteToTerminal(std::string_view text);
// Text written to standard error whatever it is (a log), but where it was
// cut off from a file the run reads or writes.
void ConsoleWriteToError(std::string_view text);

// What tells whether the console window was opened for this process alone
// (a program started from Explorer) rather than shared with the shell that
// started it.
struct ConsoleWindowFacts {
  unsigned processes_attached = 0;  // 0 where the system has no such console
  bool window_visible = false;
  bool input_is_the_console = false;
};
ConsoleWindowFacts ConsoleWindow();

// For the failure report: writes what output is buffered, ignoring failures,
// then writes `report` to standard error (in the OEM code page where the
// system has one).
void ConsoleWriteFailureReport(const std::string& report);

// The message of a failed console operation's I/O result code.
std::string InOutErrorMessage(int code);

#endif  // FSDPACK_PLATFORM_CONSOLE_H_
