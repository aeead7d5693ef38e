#ifndef FSDPACK_TESTS_SUPPORT_RUN_PROGRAM_H_
#define FSDPACK_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

enum class StdoutTo {
  kCapture,     // captured into RunResult::out
  kFullDevice,  // /dev/full: every write fails with ENOSPC
  kClosedPipe,  // a pipe whose reader is gone
  kClosed,      // no standard output handle at all
};

struct RunOptions {
  std::string input;  // standard input, then its end
  bool input_closed = false;  // no standard input handle at all
  StdoutTo stdout_to = StdoutTo::kCapture;
  uint64_t file_size_limit = 0;  // RLIMIT_FSIZE where nonzero
  uint64_t address_space_limit = 0;  // RLIMIT_AS where nonzero
  // Windows: the command line after the program's name exactly as given,
  // instead of the arguments each in double quotes.
  std::string raw_command_line;
  // Standard output or standard error into this file of the run's
  // directory, opened as a shell opens it for "> name" (">> name" with
  // `append`) before the program starts; "": captured.
  std::string stdout_into;
  std::string stderr_into;
  bool append = false;
  // POSIX: standard error is a terminal (a pseudo-terminal, raw, so that its
  // bytes come back as written), as where a person watches.
  bool stderr_terminal = false;
};

struct RunResult {
  int status = -1;  // exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` in `directory` and waits for it.
RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& arguments,
                     const std::filesystem::path& directory,
                     const RunOptions& options = {});

// Holds `path` the way a running fsdpack holds its files, until destroyed;
// `shared`: as it holds a replacement file it reads (POSIX: a shared lock,
// which other such holds share; Windows: read shared).
class FileHold {
 public:
  explicit FileHold(const std::filesystem::path& path, bool shared = false);
  ~FileHold();
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

 private:
  intptr_t handle_;
};

// What differs between systems in what fsdpack prints, stated once.
extern const char kExecutableSuffix[];  // "" or ".exe"
enum class SystemError {
  kPathNotFound,  // a directory on the way is missing
  kFileNotFound,  // the file itself is missing
  kHeld,          // the file is held open by another stream
  kIsDirectory,   // a file was wanted, a directory is there
  kAccessDenied,  // no right to open the file
  kNotAFile,      // a FIFO, socket or device where a file was wanted
  kBusy,          // standard output or error writes into the file
  kNotADirectory, // a file is where a directory on the way should be
  kDiskFull,      // no room left on the disk
  kReadOnly,      // a disk that takes no writes
  kFileTooLarge,  // a limit on the size of a file
};
std::string TextOf(SystemError error);
// The system's own code for it (errno, or GetLastError's).
int CodeOf(SystemError error);

// The bytes a failure report's text becomes in a file: on Windows those of
// the OEM code page, elsewhere the text itself.
std::string ReportBytes(const std::string& text);

#endif  // FSDPACK_TESTS_SUPPORT_RUN_PROGRAM_H_
