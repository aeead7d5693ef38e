/*
 * Turns a Windows error code into readable text, and sorts it into the error classes the POSIX
 * build uses too. SystemErrorText asks the system for the message, narrows it and trims it.
 * ClassifyError maps the listed codes and returns kOther for the rest.
 */
#include <windows.h>

#include "platform/system_error.h"
#include "platform/wide_win32.h"

std::string SystemErrorText(int code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through &text, hence the cast, so LocalFree must release it.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
          FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0,
      nullptr);
  std::string message = length > 0 && text != nullptr ? Narrow(std::wstring(text, length)) : "";
  if (text != nullptr) LocalFree(text);
  message = TrimErrorText(message);
  // An unknown code, or text that trims to nothing, becomes "System error " and the number.
  if (message.empty()) return "System error " + std::to_string(code);
  return message;
}

ErrorClass ClassifyError(int code) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND: return ErrorClass::kNotFound;
    case ERROR_PATH_NOT_FOUND: return ErrorClass::kPathNotFound;
    case ERROR_DIRECTORY: return ErrorClass::kIsDirectory;
    case ERROR_OPEN_FAILED: return ErrorClass::kNotAFile;
    case ERROR_ACCESS_DENIED: return ErrorClass::kAccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ErrorClass::kHeld;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ErrorClass::kDiskFull;
    case ERROR_FILE_TOO_LARGE: return ErrorClass::kFileTooLarge;
    case ERROR_WRITE_PROTECT: return ErrorClass::kReadOnly;
  }
  return ErrorClass::kOther;
}
