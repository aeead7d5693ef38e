#ifndef FSDPACK_ARCHIVE_REBUILD_H_
#define FSDPACK_ARCHIVE_REBUILD_H_

#include <stdint.h>

#include <string>

#include "archive/strategy.h"

class PassEvents;

// Writes NewArchivePath(Path), a copy of the archive at Path in which every
// entry's data starts at a multiple of 16 and comes from its replacement file
// where there is one, and prints one listing line per entry. Fails with a
// Failure, leaving what was written so far; a Path that names no file fails
// before anything is made. `strategy` changes how, never what.
// `events`, where given, hears how far the pass is and what went in.
void RebuildArchive(const std::string& Path, const Strategy& strategy,
                    PassEvents* events = nullptr);

// Where the new archive goes: "new" + separator + Path for a path inside the
// current folder, which is where "new" must be. A path that starts elsewhere
// or climbs out ("..") would lead that out of "new" (new/../x.fsd) or not
// form a path at all (new/C:\x.fsd): its new archive goes to the folder
// "new" beside the archive, which the rebuild makes where it is missing.
std::string NewArchivePath(const std::string& Path);
bool NeedsNewFolderBeside(const std::string& Path);


#endif  // FSDPACK_ARCHIVE_REBUILD_H_
