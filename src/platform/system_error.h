#ifndef FSDPACK_PLATFORM_SYSTEM_ERROR_H_
#define FSDPACK_PLATFORM_SYSTEM_ERROR_H_

#include <string>

// The operating system's text for one of its error codes (errno on POSIX,
// GetLastError on Windows), without trailing blanks, line ends or periods:
// the failure report adds the final period itself.
std::string SystemErrorText(int code);

// What a system error code tells of, for advice in plain words.
enum class ErrorClass {
  kOther,
  kNotFound,      // no such file
  kPathNotFound,  // a folder on the way is missing (POSIX tells it as kNotFound)
  kIsDirectory,
  kNotAFile,      // a FIFO, socket or device
  kAccessDenied,  // no right to it (Windows: also a folder opened as a file)
  kHeld,          // another program holds it
  kDiskFull,
  kFileTooLarge,  // a limit on a file's size
  kReadOnly,      // a disk that takes no writes
};
ErrorClass ClassifyError(int code);

// Removes trailing blanks, line ends and periods.
std::string TrimErrorText(std::string text);

#endif  // FSDPACK_PLATFORM_SYSTEM_ERROR_H_
