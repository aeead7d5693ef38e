#include "platform/console.h"

#include "platform/console_native.h"
#include "platform/failure.h"

namespace {

constexpr size_t kOutputBufferSize = 64 << 10;
constexpr size_t kLongestLine = 1 << 20;

// Process-wide, like the standard handles themselves: the output waiting
// for standard output, and what the streams lead into.
std::string output;
bool output_is_terminal = false;
bool error_is_terminal = false;
// The files standard output and standard error write into, where they do,
// and whether they were cut off from them.
FileIdentity output_file, error_file;
bool output_cut = false, error_cut = false;
uint64_t lines_written = 0;

}  // namespace

std::string InOutErrorMessage(int code) {
  switch (code) {
    case kIoFileNotFound: return "File not found";
    case kIoInvalidFilename: return "Invalid filename";
    case kIoTooManyOpenFiles: return "Too many open files";
    case kIoAccessDenied: return "File access denied";
    case kIoReadBeyondEnd: return "Read beyond end of file";
    case kIoDiskFull: return "Disk full";
    case kIoInvalidNumericInput: return "Invalid numeric input";
  }
  return "I/O error " + std::to_string(code);
}

void ConsoleStart() {
  NativeConsoleStart();
  output_is_terminal = NativeStdoutIsTerminal();
  error_is_terminal = NativeStderrIsTerminal();
  output_file = NativeStdoutIdentity();
  error_file = NativeStderrIdentity();
  output.reserve(kOutputBufferSize);
}

bool ConsoleWritesIntoAFile() {
  return (output_file.known && !output_cut) || (error_file.known && !error_cut);
}

bool DisconnectConsoleFrom(const FileIdentity& file) {
  bool into_output = !output_cut && SameFile(output_file, file);
  bool into_error = !error_cut && SameFile(error_file, file);
  if (into_output) {
    output_cut = true;
    output.clear();
  }
  if (into_error) error_cut = true;
  return into_output || into_error;
}

uint64_t ConsoleLinesWritten() { return lines_written; }

void ConsoleWriteLine(std::string_view text) {
  ++lines_written;
  if (output_cut) return;
  output.append(text.data(), text.size());
  output.push_back('\r');
  output.push_back('\n');
  if (output_is_terminal || output.size() >= kOutputBufferSize) ConsoleFlush();
}

void ConsoleWrite(std::string_view text) {
  if (output_cut) return;
  output.append(text.data(), text.size());
  if (output.size() >= kOutputBufferSize) ConsoleFlush();
}

void ConsoleFlush() {
  if (output.empty()) return;
  int code = NativeWriteStdout(output.data(), output.size());
  output.clear();
  if (code != 0) Raise(ErrorKind::EInOutError, InOutErrorMessage(code));
}

bool ConsoleReadLine(std::string* line) {
  line->clear();
  bool ended = false;
  int code = 0;
  if (!NativeReadConsoleLine(line, &ended, &code)) {
    bool nul_seen = false;
    size_t read = 0;
    // One byte at a time, so that nothing after the line is taken from the
    // input; a line longer than any list of paths (/dev/zero) ends there.
    while (read++ < kLongestLine) {
      char byte;
      size_t got = 0;
      code = NativeReadStdin(&byte, 1, &got);
      if (code != 0 || got == 0) {
        ended = line->empty();
        break;
      }
      if (byte == '\n') break;
      // No path holds a NUL: what follows one is no part of the line.
      if (byte == '\0') nul_seen = true;
      if (!nul_seen) *line += byte;
    }
  }
  if (code != 0) Raise(ErrorKind::EInOutError, InOutErrorMessage(code));
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return !ended;
}

bool ConsoleErrorIsTerminal() { return error_is_terminal && !error_cut; }

void ConsoleWriteToTerminal(std::string_view text) {
  if (ConsoleErrorIsTerminal()) NativeWriteStderr(std::string(text));
}

void ConsoleWriteToError(std::string_view text) {
  if (!error_cut) NativeWriteStderr(std::string(text));
}

ConsoleWindowFacts ConsoleWindow() { return NativeConsoleWindow(); }

void ConsoleWriteFailureReport(const std::string& report) {
  if (!output.empty()) NativeWriteStdout(output.data(), output.size());
  output.clear();
  if (!error_cut) NativeWriteStderr(report);
}
