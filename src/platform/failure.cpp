/*
 * Builds and throws Failure values: each raise records the error's kind, its message, where it was
 * raised, the file involved and the system's error code. The raise functions take their own return
 * address, which CallSite moves back into the calling instruction. KindName gives the name a
 * report shows for a kind.
 */
#include "platform/failure.h"

#include "platform/code_address.h"
#include "platform/paths.h"
#include "platform/system_error.h"

const char kStreamReadError[] = "Stream read error";
const char kStreamWriteError[] = "Stream write error";
const char kRangeCheckError[] = "Range check error";
const char kOutOfMemory[] = "Out of memory";

const char* KindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::EFOpenError: return "EFOpenError";
    case ErrorKind::EFCreateError: return "EFCreateError";
    case ErrorKind::EReadError: return "EReadError";
    case ErrorKind::EWriteError: return "EWriteError";
    case ErrorKind::ERangeError: return "ERangeError";
    case ErrorKind::EOutOfMemory: return "EOutOfMemory";
    case ErrorKind::EInOutError: return "EInOutError";
    case ErrorKind::EConvertError: return "EConvertError";
  }
  // A value outside the listed kinds gets the general name.
  return "Exception";
}

namespace {

// A return address points after the call; one byte back is inside the call
// instruction, which is what addr2line should name.
const void* CallSite(void* return_address) {
  // A null address stays null rather than becoming a pointer one byte before zero.
  return return_address == nullptr ? nullptr
                                   : static_cast<const char*>(return_address) - 1;
}

}  // namespace

FSDPACK_NOINLINE void Raise(ErrorKind kind, const std::string& message, int system_error,
                            FailureCause cause) {
  // This raise names no file, so its path is empty.
  throw Failure{kind, message, CallSite(FSDPACK_RETURN_ADDRESS()), "", system_error, cause};
}

namespace {

std::string FileErrorMessage(ErrorKind kind, const std::string& path, const std::string& reason) {
  const char* verb = kind == ErrorKind::EFCreateError ? "create" : "open";
  // A kind of EFCreateError with reason R gives "Cannot create file "<full path>". R"; every other
  // kind says "open" instead.
  return std::string("Cannot ") + verb + " file \"" + FullPath(path) + "\". " + reason;
}

}  // namespace

FSDPACK_NOINLINE void RaiseFileError(ErrorKind kind, const std::string& path, int system_error,
                                     FailureCause cause) {
  const void* address = CallSite(FSDPACK_RETURN_ADDRESS());
  // The reason is the system's text for `system_error`, whose code the failure keeps too.
  throw Failure{kind, FileErrorMessage(kind, path, SystemErrorText(system_error)), address, path,
                system_error, cause};
}

FSDPACK_NOINLINE void RaiseFileError(ErrorKind kind, const std::string& path,
                                     const std::string& reason, FailureCause cause) {
  const void* address = CallSite(FSDPACK_RETURN_ADDRESS());
  // The reason is given as text, so no system code goes with it.
  throw Failure{kind, FileErrorMessage(kind, path, reason), address, path, 0, cause};
}

FSDPACK_NOINLINE void RaiseShortRead(const std::string& path) {
  // A read that got fewer bytes than it needed: the stream message, the file's path and no system
  // code.
  throw Failure{ErrorKind::EReadError, kStreamReadError, CallSite(FSDPACK_RETURN_ADDRESS()), path,
                0, FailureCause::kOther};
}

FSDPACK_NOINLINE void RaiseWriteError(const std::string& path, int system_error) {
  // The stream message stays the same whatever the cause; the code tells which one it was.
  throw Failure{ErrorKind::EWriteError, kStreamWriteError, CallSite(FSDPACK_RETURN_ADDRESS()),
                path, system_error, FailureCause::kOther};
}
