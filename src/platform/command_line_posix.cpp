#include "platform/command_line.h"

const bool kSlashHelpOption = false;

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // The shell has split the line already.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') arguments.push_back(argv[i]);
  }
  return arguments;
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths) {
  return paths;
}

std::vector<std::string> SplitTypedLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // An empty pair of quotes is no path, as an empty argument is none.
      if (in_word && !word.empty()) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      while (++i < line.size() && line[i] != '\'') word += line[i];
    } else if (c == '"') {
      // Inside double quotes a backslash keeps only what the shell would.
      while (++i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size() &&
            (line[i + 1] == '"' || line[i + 1] == '\\' || line[i + 1] == '$' ||
             line[i + 1] == '`'))
          ++i;
        word += line[i];
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else {
      word += c;
    }
  }
  if (in_word && !word.empty()) words.push_back(word);
  return words;
}
