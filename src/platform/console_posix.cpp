#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/console_native.h"
#include "platform/file_native.h"
#include "platform/interrupted_posix.h"
#include "platform/native_io.h"

namespace {

int InOutResult(int error) {
  switch (error) {
    case ENOENT: return kIoFileNotFound;
    case EMFILE: return kIoTooManyOpenFiles;
    case EACCES:
    case EPERM: return kIoAccessDenied;
    case ENOSPC: return kIoDiskFull;
  }
  return error;
}

}  // namespace

void NativeConsoleStart() {
  // A reader that goes away makes writes fail with EPIPE instead of killing
  // the process halfway through an archive.
  signal(SIGPIPE, SIG_IGN);
  // Likewise a file size limit: a write past it fails with EFBIG and is
  // reported, instead of the process dying with its output unwritten.
  signal(SIGXFSZ, SIG_IGN);
  // A closed standard handle would be reused by the first file opened, and
  // the listing would land in the new archive. Fill it with /dev/null opened
  // read-only: reading finds the end at once, writing fails.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int opened = open("/dev/null", O_RDONLY);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
}

FileIdentity NativeStdoutIdentity() { return NativeIdentity(STDOUT_FILENO); }

FileIdentity NativeStderrIdentity() { return NativeIdentity(STDERR_FILENO); }

bool NativeStdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool NativeStderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// A terminal is the user's own, opened before the program and kept after it.
ConsoleWindowFacts NativeConsoleWindow() { return ConsoleWindowFacts(); }

int NativeWriteStdout(const char* data, size_t count) {
  int error = 0;
  bool written = WriteAll(data, count, [&](const char* some, size_t size) {
    int64_t put = NativeWriteSome(STDOUT_FILENO, some, size);
    if (put < 0) error = errno;
    return put;
  });
  return written ? 0 : error != 0 ? InOutResult(error) : kIoDiskFull;
}

int NativeReadStdin(char* data, size_t count, size_t* got) {
  ssize_t n = RetryInterrupted([&] { return read(STDIN_FILENO, data, count); });
  if (n < 0) return InOutResult(errno);
  *got = static_cast<size_t>(n);
  return 0;
}

bool NativeReadConsoleLine(std::string*, bool*, int*) { return false; }

void NativeWriteStderr(const std::string& text) {
  WriteAll(text.data(), text.size(),
           [](const char* some, size_t size) { return NativeWriteSome(STDERR_FILENO, some, size); });
}
