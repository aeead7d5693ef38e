#include "platform/system_error.h"

#include <errno.h>
#include <string.h>


namespace {

// strerror_r comes in two forms: the XSI one returns 0 and fills the
// buffer, the GNU one returns the text, which may lie elsewhere.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char*) { return result; }

}  // namespace

std::string SystemErrorText(int code) {
  // Errors are reported from the worker threads too: strerror_r, never
  // strerror.
  char buffer[256] = "";
  const char* text = ErrorTextOf(strerror_r(code, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0')
    return "System error " + std::to_string(code);
  return TrimErrorText(text);
}

ErrorClass ClassifyError(int code) {
  switch (code) {
    case ENOENT: return ErrorClass::kNotFound;
    case ENOTDIR: return ErrorClass::kPathNotFound;
    case EISDIR: return ErrorClass::kIsDirectory;
    case ENXIO: return ErrorClass::kNotAFile;
    case EACCES:
    case EPERM: return ErrorClass::kAccessDenied;
    case EWOULDBLOCK: return ErrorClass::kHeld;
    case ENOSPC:
    case EDQUOT: return ErrorClass::kDiskFull;
    case EFBIG: return ErrorClass::kFileTooLarge;
    case EROFS: return ErrorClass::kReadOnly;
  }
  return ErrorClass::kOther;
}
