#ifndef FSDPACK_APP_HELP_TEXT_H_
#define FSDPACK_APP_HELP_TEXT_H_

#include <string>

// What --help prints, one line per "\n". `slash_help`: the system's
// programs also take "/?", and so does this one.
std::string PackHelp(bool slash_help);
std::string UnpackHelp(bool slash_help);

#endif  // FSDPACK_APP_HELP_TEXT_H_
