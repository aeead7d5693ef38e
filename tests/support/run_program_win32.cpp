/*
 * Windows side of the same helpers. RunProgram opens inheritable handles for standard input,
 * output and error, builds a command line and starts the program with CreateProcessW in
 * `directory`. It then waits up to two minutes and reads the captured files back from a ScratchDir
 * that lives only for the call. The parent opens every redirection file itself, so names in
 * stdout_into and stderr_into are joined to `directory` here. FileHold holds by share mode rather
 * than by a lock, CodeOf maps to GetLastError codes, and ReportBytes re-encodes text to the OEM
 * code page.
 */
#include "support/run_program.h"

#include <windows.h>

#include <stdexcept>

#include "platform/system_error.h"
#include "platform/wide_win32.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

enum class Open { kRead, kWrite, kAppend };

// Opened as cmd.exe opens a redirection's file.
HANDLE Inheritable(const fs::path& path, Open how) {
  // bInheritHandle TRUE lets CreateProcessW, called with inheritance on, hand this handle to the
  // child.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  DWORD access = how == Open::kRead    ? GENERIC_READ
                 : how == Open::kWrite ? GENERIC_WRITE
                                       : FILE_APPEND_DATA | SYNCHRONIZE;
  DWORD disposition = how == Open::kRead    ? OPEN_EXISTING
                      : how == Open::kWrite ? CREATE_ALWAYS
                                            : OPEN_ALWAYS;
  // Shared for reading and writing, so a test or the child can open the same file while this
  // handle is open.
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.u8string());
  return handle;
}

}  // namespace

RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& arguments,
                     const fs::path& directory, const RunOptions& options) {
  ScratchDir capture;
  WriteBytes(capture / "in", options.input);
  // A null handle leaves the child with no standard input at all.
  HANDLE in = options.input_closed ? nullptr : Inheritable(capture / "in", Open::kRead);
  // Stays null for kFullDevice and kClosed, which give the child no standard output handle.
  HANDLE out = nullptr;
  HANDLE pipe_read = nullptr;
  Open redirect = options.append ? Open::kAppend : Open::kWrite;
  if (!options.stdout_into.empty()) {
    out = Inheritable(directory / fs::u8path(options.stdout_into), redirect);
  } else if (options.stdout_to == StdoutTo::kCapture) {
    out = Inheritable(capture / "out", Open::kWrite);
  } else if (options.stdout_to == StdoutTo::kClosedPipe) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&pipe_read, &out, &inherit, 0)) throw std::runtime_error("pipe");
    // The read end is closed at once, so the child writes into a pipe with no reader.
    CloseHandle(pipe_read);
  }
  // stderr_terminal has no effect here: standard error always goes to a file.
  HANDLE err = options.stderr_into.empty()
                   ? Inheritable(capture / "err", Open::kWrite)
                   : Inheritable(directory / fs::u8path(options.stderr_into), redirect);

  // Each argument is put in double quotes as it stands: program p.exe with arguments {a b, c}
  // gives "p.exe" "a b" "c". raw_command_line replaces everything after the quoted name.
  std::string line = "\"" + program + "\"";
  if (!options.raw_command_line.empty()) {
    line += " " + options.raw_command_line;
  } else {
    for (const std::string& argument : arguments) line += " \"" + argument + "\"";
  }
  // The line as the user's shell would pass it: wide, any name spelled.
  std::wstring wide_line = Widen(line);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  // Wine, busy with a run just ended, now and then fails a start with
  // ERROR_INTERNAL_ERROR before the program runs at all: that start is made
  // again, a few times; the program itself is run once.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    // CreateProcessW may write into the command line, so it gets the string's own buffer; TRUE
    // passes the handles in `startup` to the child.
    started = CreateProcessW(Widen(program).c_str(), &wide_line[0], nullptr, nullptr, TRUE, 0,
                             nullptr, directory.c_str(), &startup, &process);
    // Any other error ends the attempts at once; at most five starts are made, 100 ms apart.
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    if (!started) Sleep(100);
  }
  // GetLastError still holds the error of the last attempt here.
  if (!started)
    throw std::runtime_error("cannot start " + program + ": error " +
                             std::to_string(GetLastError()));
  // A run that hangs is killed and fails its test instead of stalling the suite.
  if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 255);
  // A program terminated after the timeout reports 255, not -1 as on POSIX.
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // The parent's copies are closed only after the child exits, and before the files are read; null
  // marks a handle never opened.
  for (HANDLE handle : {in, out, err})
    if (handle != nullptr) CloseHandle(handle);

  RunResult result;
  // The DWORD is cast to int, so codes at or above 0x80000000 come out negative.
  result.status = static_cast<int>(exit_code);
  if (options.stdout_to == StdoutTo::kCapture && options.stdout_into.empty())
    result.out = ReadBytes(capture / "out");
  if (options.stderr_into.empty()) result.err = ReadBytes(capture / "err");
  return result;
}

FileHold::FileHold(const fs::path& path, bool shared) {
  // Share mode 0 makes every other open of the file fail with a sharing violation while the hold
  // lasts; `shared` lets other readers in but still turns writers away.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, shared ? FILE_SHARE_READ : 0,
                              nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path.u8string());
  handle_ = reinterpret_cast<intptr_t>(handle);
}

FileHold::~FileHold() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

const char kExecutableSuffix[] = ".exe";

int CodeOf(SystemError error) {
  switch (error) {
    case SystemError::kPathNotFound: return ERROR_PATH_NOT_FOUND;
    case SystemError::kFileNotFound: return ERROR_FILE_NOT_FOUND;
    // kHeld and kBusy share this code, as kIsDirectory does with kAccessDenied and kNotADirectory
    // with kPathNotFound, so TextOf gives each pair the same text.
    case SystemError::kHeld: return ERROR_SHARING_VIOLATION;
    case SystemError::kIsDirectory:
    case SystemError::kAccessDenied: return ERROR_ACCESS_DENIED;
    case SystemError::kNotAFile: return ERROR_OPEN_FAILED;
    case SystemError::kNotADirectory: return ERROR_PATH_NOT_FOUND;
    case SystemError::kBusy: return ERROR_SHARING_VIOLATION;
    case SystemError::kDiskFull: return ERROR_DISK_FULL;
    case SystemError::kReadOnly: return ERROR_WRITE_PROTECT;
    case SystemError::kFileTooLarge: return ERROR_FILE_TOO_LARGE;
  }
  return 0;
}

std::string TextOf(SystemError error) { return SystemErrorText(CodeOf(error)); }

std::string ReportBytes(const std::string& text) {
  std::wstring wide = Widen(text);
  // The first call, with no buffer, only measures; the second converts into a string of that size.
  // A size of zero or less, as for empty text or a failed conversion, gives an empty string.
  int size = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()),
                                 nullptr, 0, nullptr, nullptr);
  std::string oem(static_cast<size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), &oem[0], size,
                      nullptr, nullptr);
  return oem;
}
