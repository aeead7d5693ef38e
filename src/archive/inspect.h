#ifndef FSDPACK_ARCHIVE_INSPECT_H_
#define FSDPACK_ARCHIVE_INSPECT_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "archive/entry_selection.h"
#include "archive/strategy.h"

// An archive's table as it stands, and the files beside it under its
// entries' replacement names: what a listing shows. Nothing is written.
struct ArchiveTable {
  uint64_t size = 0;
  uint32_t entry_count = 0;
  uint32_t header_word = 0;
  std::vector<unsigned char> slots;  // slot by slot, as read
  // By index: the length the listing derives for an entry with data.
  std::vector<uint32_t> lengths;
  // By index, for the entries selected: the size of the file under the
  // replacement name; -1 where there is none.
  std::vector<int64_t> file_sizes;
};

// Reads the archive at Path, refusing standard output or error led into it
// and failing as a rebuild fails where its header or table is short; then
// fails with ERangeError where `selection` names an entry not in the table.
ArchiveTable ReadArchiveTable(const std::string& Path, const Strategy& strategy,
                              const EntrySelection& selection);

#endif  // FSDPACK_ARCHIVE_INSPECT_H_
