#include <windows.h>

#include <algorithm>

#include "platform/command_line.h"
#include "platform/directory.h"
#include "platform/wide_win32.h"

const bool kSlashHelpOption = true;

namespace {

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

}  // namespace

// cmd hands a program its wildcards as typed: they are matched by the
// system's own matching.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& words) {
  std::vector<std::string> expanded;
  for (const std::string& word : words) {
    size_t folder = DirectoryPartLength(word);
    if (!HasWildcard(word.substr(folder))) {
      expanded.push_back(word);
      continue;
    }
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WidePath(word).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
          names.push_back(found.cFileName);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    if (names.empty()) {
      expanded.push_back(word);
      continue;
    }
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
      return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), FALSE) == CSTR_LESS_THAN;
    });
    for (const std::wstring& name : names)
      expanded.push_back(word.substr(0, folder) + Narrow(name));
  }
  return expanded;
}

std::vector<std::string> SplitTypedLine(const std::string& line) { return SplitCommandLine(line); }

std::vector<std::string> CommandLineArguments(int, char**) {
  // Split by the system's own rule from the raw line; the C run-time's argv
  // treats backslashes before quotes as escapes, which Windows users do not,
  // and spells names in the ANSI code page, which cannot spell most of them.
  // The splitter looks only at blanks and quotes, which are the same
  // characters in the wide line and in its UTF-8 form.
  std::vector<std::string> words = SplitCommandLine(Narrow(GetCommandLineW()));
  if (!words.empty()) words.erase(words.begin());
  return words;
}
