#ifndef FSDPACK_PLATFORM_FAILURE_H_
#define FSDPACK_PLATFORM_FAILURE_H_

#include <string>

// Every failure of a run is one Failure, thrown where the fault is found and
// caught only by the failure report in main.
enum class ErrorKind {
  EFOpenError,
  EFCreateError,
  EReadError,
  EWriteError,
  ERangeError,
  EOutOfMemory,
  EInOutError,
  EConvertError,  // text that should name a number or a range names none
};

// What set a failure off, where the kind and the system's error do not tell
// it, for the advice a person at a terminal is given.
enum class FailureCause {
  kOther,
  kOutputIntoRunFile,  // standard output or error led into a file of the run
  kNewNameIsInput,     // the new archive's name reaches a file the run reads
  kNoFsdInName,        // no lower-case ".fsd" to form entry names from
  kEntrySelection,     // --entries names what the table does not have
};

struct Failure {
  ErrorKind kind;
  std::string message;
  // Code address of the place that raised the failure; null when unknown.
  const void* address;
  // The file the failure names, as the run spelled it, and the system's
  // error code; empty and 0 where there is none.
  std::string path;
  int system_error = 0;
  FailureCause cause = FailureCause::kOther;
};

const char* KindName(ErrorKind kind);

// Throws a Failure that records the caller as the place that raised it,
// and where given the system's error code and the cause.
[[noreturn]] void Raise(ErrorKind kind, const std::string& message, int system_error = 0,
                        FailureCause cause = FailureCause::kOther);

// Throws EFOpenError or EFCreateError for `path`:
// Cannot open file "<full path>". <system error text>
[[noreturn]] void RaiseFileError(ErrorKind kind, const std::string& path, int system_error,
                                 FailureCause cause = FailureCause::kOther);
// The same with a reason of the run's own in place of the system's text.
[[noreturn]] void RaiseFileError(ErrorKind kind, const std::string& path,
                                 const std::string& reason, FailureCause cause);

// Throws EReadError, "Stream read error", for `path`: the file held fewer
// bytes than its size or the table had promised.
[[noreturn]] void RaiseShortRead(const std::string& path);
// Throws EWriteError, "Stream write error", for `path`, with the system's
// error code.
[[noreturn]] void RaiseWriteError(const std::string& path, int system_error);

extern const char kStreamReadError[];
extern const char kStreamWriteError[];
extern const char kRangeCheckError[];
extern const char kOutOfMemory[];

#endif  // FSDPACK_PLATFORM_FAILURE_H_
