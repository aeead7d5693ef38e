#ifndef FSDPACK_ARCHIVE_PLACEMENT_H_
#define FSDPACK_ARCHIVE_PLACEMENT_H_

#include <stdint.h>

#include <vector>

#include "archive/table.h"

class ArchiveWriter;
class File;
class PassEvents;
struct ReplacementLookup;
struct Strategy;

// Gives every entry of `items` (in offset order) that has data its block in
// the new archive, from its replacement file where there is one, else from
// the old archive, each at the next multiple of 16, and sets its Offset to
// where the block starts. Fails at the first entry that cannot be placed,
// with what waits to be written written first. `events` hears of each entry
// placed and each replacement file that went in. `slots`: the table as
// read, each entry's old Offset in it.
void PlaceBlocks(const ReplacementLookup& lookup, const Strategy& strategy, TMas& items,
                 const std::vector<unsigned char>& slots, const File& old,
                 ArchiveWriter& created, PassEvents& events);

#endif  // FSDPACK_ARCHIVE_PLACEMENT_H_
