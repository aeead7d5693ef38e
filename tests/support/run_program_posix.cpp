/*
 * Runs a test's program as a child process with its standard handles set up as RunOptions asks,
 * and collects what it wrote. RunProgram stages standard input, output and error as files of a
 * ScratchDir that lives only for the call. It forks, sets up handles and limits in the child,
 * drains a pseudo-terminal if one was asked for, waits, and reads the files back. FileHold,
 * CodeOf, TextOf and ReportBytes give the POSIX side of what the tests compare against: an flock
 * hold, errno codes, and report text left unchanged.
 */
#include "support/run_program.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/system_error.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& arguments,
                     const fs::path& directory, const RunOptions& options) {
  // Holds the in, out and err files; it is removed when the call returns, so the captured files
  // are read into the result before then.
  ScratchDir capture;
  // Written even when the input is empty, so the child always has a file to read and meets its end
  // at once.
  WriteBytes(capture / "in", options.input);
  std::string in = (capture / "in").string();
  std::string out = (capture / "out").string();
  std::string err = (capture / "err").string();
  int pipe_ends[2] = {-1, -1};
  if (options.stdout_to == StdoutTo::kClosedPipe) {
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    // Only the write end is kept: its reader is gone before the child starts, so any write to it
    // fails with EPIPE or raises SIGPIPE.
    close(pipe_ends[0]);
  }
  // The terminal's other side: what it shows is read here while the child runs.
  int terminal = -1, terminal_side = -1;
  if (options.stderr_terminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
      throw std::runtime_error("pseudo-terminal");
    terminal_side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    struct termios raw;
    if (terminal_side < 0 || tcgetattr(terminal_side, &raw) != 0)
      throw std::runtime_error("pseudo-terminal");
    cfmakeraw(&raw);
    tcsetattr(terminal_side, TCSANOW, &raw);
  }
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers point into `words`, which is not changed again, so they stay valid up to execv.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    // Status 120 marks a failed chdir; the relative names in stdout_into and stderr_into are
    // opened after it, so they name files in `directory`.
    if (chdir(directory.c_str()) != 0) _exit(120);
    dup2(open(in.c_str(), O_RDONLY), 0);
    int redirect = O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC);
    if (!options.stdout_into.empty())
      dup2(open(options.stdout_into.c_str(), redirect, 0644), 1);
    else if (options.stdout_to == StdoutTo::kCapture)
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    else if (options.stdout_to == StdoutTo::kFullDevice)
      dup2(open("/dev/full", O_WRONLY), 1);
    else if (options.stdout_to == StdoutTo::kClosedPipe)
      dup2(pipe_ends[1], 1);
    if (!options.stderr_into.empty())
      dup2(open(options.stderr_into.c_str(), redirect, 0644), 2);
    else if (terminal_side >= 0)
      dup2(terminal_side, 2);
    else
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    // Closed last, so that no open above takes the handle's place.
    if (options.input_closed) close(0);
    if (options.stdout_to == StdoutTo::kClosed) close(1);
    if (options.file_size_limit != 0) {
      struct rlimit limit = {options.file_size_limit, options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.address_space_limit != 0) {
      struct rlimit limit = {options.address_space_limit, options.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    // A run that hangs is killed and fails its test instead of stalling the suite.
    alarm(120);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; 127 is the status a shell gives a program it could not run.
    _exit(127);
  }
  // The parent's copy of the write end is closed, so the child holds the only one.
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  std::string shown;
  // The terminal is drained before waitpid, since a child that writes more than the terminal
  // buffers would otherwise block and never exit.
  if (terminal >= 0) {
    // Until the child's side closes: it ends the reads with EIO.
    close(terminal_side);
    char buffer[4096];
    for (;;) {
      ssize_t got = read(terminal, buffer, sizeof buffer);
      if (got > 0)
        shown.append(buffer, static_cast<size_t>(got));
      else if (got == 0 || errno != EINTR)
        break;
    }
    close(terminal);
  }
  int wait_status = 0;
  // Retried until it succeeds, so a signal that interrupts the wait does not lose the child's
  // status.
  while (waitpid(child, &wait_status, 0) < 0) {
  }
  RunResult result;
  // A child killed by a signal, the SIGALRM set above included, gets -1.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  // Read back only when output went to the scratch file; every other target leaves `out` empty.
  if (options.stdout_to == StdoutTo::kCapture && options.stdout_into.empty())
    result.out = ReadBytes(out);
  if (terminal >= 0)
    result.err = shown;
  else if (options.stderr_into.empty())
    result.err = ReadBytes(err);
  return result;
}

FileHold::FileHold(const fs::path& path, bool shared) {
  int fd = open(path.c_str(), O_RDONLY);
  // LOCK_NB makes a lock that conflicts with another hold fail at once and throw instead of
  // waiting.
  if (fd < 0 || flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
    throw std::runtime_error("cannot hold " + path.string());
  handle_ = fd;
}

FileHold::~FileHold() { close(static_cast<int>(handle_)); }

const char kExecutableSuffix[] = "";

int CodeOf(SystemError error) {
  switch (error) {
    case SystemError::kPathNotFound:
    // Both give ENOENT, so TextOf returns the same text for them.
    case SystemError::kFileNotFound: return ENOENT;
    case SystemError::kHeld: return EWOULDBLOCK;
    case SystemError::kIsDirectory: return EISDIR;
    case SystemError::kAccessDenied: return EACCES;
    case SystemError::kNotAFile: return ENXIO;
    case SystemError::kNotADirectory: return ENOTDIR;
    case SystemError::kBusy: return EBUSY;
    case SystemError::kDiskFull: return ENOSPC;
    case SystemError::kReadOnly: return EROFS;
    case SystemError::kFileTooLarge: return EFBIG;
  }
  return 0;
}

std::string TextOf(SystemError error) { return SystemErrorText(CodeOf(error)); }

// On POSIX a report file holds the text's bytes unchanged.
std::string ReportBytes(const std::string& text) { return text; }
