#ifndef FSDPACK_PLATFORM_COMMAND_LINE_H_
#define FSDPACK_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <vector>

// The arguments after the program's name, in order. Empty ones are left out,
// the way an empty pair of double quotes is no argument on Windows.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The paths of files given. On Windows, whose shell leaves wildcards to the
// program, a path whose last component holds * or ? is the files it
// matches, in ordinal order, the folder part as typed; one that matches
// none stays as it is, and fails as a name of no file does. Elsewhere the
// shell has expanded them: the paths as they are. Options are read before,
// so that a file's name is never taken for one.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths);

// Whether the system's own programs take "/?" for their help (Windows).
extern const bool kSlashHelpOption;

// Splits a Windows command line, the program's name included. Blanks (every
// character up to and including the space) separate arguments; a double-quoted
// section keeps its blanks and loses its quotes; there is no escape character;
// an empty pair of quotes where an argument starts is skipped.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Splits a line typed or dropped at the prompt into paths the way the
// system's own command line does. Windows: SplitCommandLine. POSIX: as a shell splits words, which is how a
// terminal quotes a dropped file: blanks separate, '...' keeps everything,
// "..." keeps blanks, and a backslash keeps the character after it.
std::vector<std::string> SplitTypedLine(const std::string& line);

#endif  // FSDPACK_PLATFORM_COMMAND_LINE_H_
