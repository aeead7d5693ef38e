#include "platform/paths.h"

#include <algorithm>

#include "platform/wide_win32.h"

const char kPathSeparator[] = "\\";

std::string FullPath(const std::string& path) {
  std::wstring full = WideFullPath(Widen(path));
  return full.empty() ? path : Narrow(full);
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsAnchoredPath(const std::string& path) {
  // "\\server\share" and "\\?\C:\x" start with a separator too.
  if (!path.empty() && IsSeparator(path[0])) return true;
  unsigned char drive = path.empty() ? 0 : static_cast<unsigned char>(path[0]);
  bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  return letter && path.size() >= 2 && path[1] == ':';
}

bool HasParentComponent(const std::string& path) {
  // The separators are ASCII, which no byte of a longer UTF-8 sequence is.
  size_t start = 0;
  for (;;) {
    size_t end = path.find_first_of("\\/", start);
    std::string part =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Windows trims trailing dots and blanks from a component, so ".. " may
    // climb as ".." does: every component of dots and blanks alone with two
    // dots or more is taken to climb.
    bool dots_only = !part.empty() && part.find_first_not_of(". ") == std::string::npos;
    if (dots_only && std::count(part.begin(), part.end(), '.') >= 2) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}
