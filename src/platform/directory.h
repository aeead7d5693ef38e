#ifndef FSDPACK_PLATFORM_DIRECTORY_H_
#define FSDPACK_PLATFORM_DIRECTORY_H_

#include <stddef.h>

#include <functional>
#include <string>

// How much of `path` names its directory: the length up to and including the
// last separator ("/"; on Windows also "\" and the ":" of a drive), 0 when
// the path is a bare name in the current directory.
size_t DirectoryPartLength(const std::string& path);

// Calls `visit` with every name in the directory that `directory_part` (as
// DirectoryPartLength cuts it; empty for the current directory) names, files
// and others alike, and whether it may be a link (a symbolic link, a
// junction, or an entry whose kind the listing does not tell). False when it
// cannot be listed completely.
bool ListDirectory(const std::string& directory_part,
                   const std::function<void(const std::string& name, bool may_be_link)>& visit);

// Makes the directory `path` where nothing has that name yet: 0, also when
// something has it (whatever is to be made inside then fails on its own), or
// the system's error code.
int MakeDirectory(const std::string& path);

#endif  // FSDPACK_PLATFORM_DIRECTORY_H_
