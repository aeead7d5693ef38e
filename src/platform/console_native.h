#ifndef FSDPACK_PLATFORM_CONSOLE_NATIVE_H_
#define FSDPACK_PLATFORM_CONSOLE_NATIVE_H_

// The operating system's standard handles beneath the console, one
// implementation per OS. Failures come back as I/O result codes, the codes
// InOutErrorMessage knows.

#include <stddef.h>

#include <string>

#include "platform/console.h"
#include "platform/file.h"

// The run-time's own I/O result codes that reports name: where the system's
// error is one of these, it is reported as the run-time would.
constexpr int kIoFileNotFound = 2;
constexpr int kIoInvalidFilename = 3;
constexpr int kIoTooManyOpenFiles = 4;
constexpr int kIoAccessDenied = 5;
constexpr int kIoReadBeyondEnd = 100;
constexpr int kIoDiskFull = 101;
constexpr int kIoInvalidNumericInput = 106;

void NativeConsoleStart();
// The files standard output and standard error write into; unknown for a
// terminal, a pipe or a device.
FileIdentity NativeStdoutIdentity();
FileIdentity NativeStderrIdentity();
bool NativeStdoutIsTerminal();
bool NativeStderrIsTerminal();
ConsoleWindowFacts NativeConsoleWindow();
// Writes all of `data`: 0, or the I/O result code of the failure.
int NativeWriteStdout(const char* data, size_t count);
// Reads what is there, at most `count` bytes: 0 and `*got` (0 at the end of
// the input), or the I/O result code.
int NativeReadStdin(char* data, size_t count, size_t* got);
// Where standard input is a console that gives characters (Windows), reads
// one line from it through its line end into `*line` as UTF-8 and returns
// true, with `*ended` at the end of the input and `*code` the I/O result code
// of a failure. False where standard input gives bytes: NativeReadStdin reads
// those.
bool NativeReadConsoleLine(std::string* line, bool* ended, int* code);
// Best effort: a report that cannot be written has nowhere else to go.
void NativeWriteStderr(const std::string& text);

#endif  // FSDPACK_PLATFORM_CONSOLE_NATIVE_H_
