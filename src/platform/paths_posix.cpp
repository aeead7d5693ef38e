/*
 * Resolves and inspects POSIX paths: FullPath doubles a buffer from 4096 bytes until getcwd fits,
 * then folds the path against it lexically, and HasParentComponent checks each slash-separated
 * component for "..".
 */
#include "platform/paths.h"

#include <errno.h>
#include <unistd.h>

#include <vector>

const char kPathSeparator[] = "/";

std::string FullPath(const std::string& path) {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return path;
    buffer.resize(buffer.size() * 2);
  }
  return LexicalFullPath(buffer.data(), path);
}

bool IsAnchoredPath(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool HasParentComponent(const std::string& path) {
  size_t start = 0;
  for (;;) {
    size_t end = path.find('/', start);
    // An empty component from a doubled or trailing slash compares unequal to ".." and is passed
    // over.
    if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
      return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}
