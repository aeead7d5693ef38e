#ifndef FSDPACK_ARCHIVE_REBUILD_H_
#define FSDPACK_ARCHIVE_REBUILD_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/strategy.h"
#include "archive/table.h"

class PassEvents;

// What a rebuild made of the archive at Path.
struct RebuildResult {
  uint64_t archive_size = 0;
  uint32_t entry_count = 0;  // as far as the header holds them
  uint32_t header_word = 0;
  std::vector<unsigned char> slots;  // the old table as read, slot by slot
  TMas items;  // in index order: the new Offset; Length as the listing derives it
  // A dry run, by index: the bytes of old data each entry with data owns,
  // which are copied where no replacement file goes in.
  std::vector<uint64_t> old_lengths;
  std::string new_path;
  uint64_t new_size = 0;
  // A comparison: whether a new archive is there, and where it first
  // differs from the rebuild, if it does.
  bool missing = false;
  uint64_t existing_size = 0;
  bool differs = false;
  ArchiveDiffers difference = {0, -1};
};

// Writes NewArchivePath(Path), a copy of the archive at Path in which every
// entry's data starts at a multiple of 16 and comes from its replacement file
// where there is one, and prints one listing line per entry. The new archive
// takes its name only once it is whole: a failure (a Failure) leaves that
// name as it was. A Path that names no file fails before anything is made.
// `strategy` changes how, never what. `events`, where given, hears how far
// the pass is and what went in.
void RebuildArchive(const std::string& Path, const Strategy& strategy,
                    PassEvents* events = nullptr);

// The same pass made into `target` instead, without the listing: into
// nothing (a dry run, which reads every input the rebuild reads and fails
// where it fails, but makes no folder and no file), or into a comparison
// with the new archive there (a check, which stops at the first byte that
// differs; a missing one is told, and nothing else is done). A comparison
// places one entry after another, so that a difference is told by its entry.
RebuildResult RebuildArchive(const std::string& Path, const Strategy& strategy,
                             PassEvents* events, WriterTarget target);

// Where the new archive goes: "new" + separator + Path for a path inside the
// current folder, which is where "new" must be. A path that starts elsewhere
// or climbs out ("..") would lead that out of "new" (new/../x.fsd) or not
// form a path at all (new/C:\x.fsd): its new archive goes to the folder
// "new" beside the archive, which the rebuild makes where it is missing.
std::string NewArchivePath(const std::string& Path);
bool NeedsNewFolderBeside(const std::string& Path);

#endif  // FSDPACK_ARCHIVE_REBUILD_H_
