#ifndef FSDPACK_ARCHIVE_ENTRY_SELECTION_H_
#define FSDPACK_ARCHIVE_ENTRY_SELECTION_H_

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

// The entries a run is about: every one, or those a list names
// (--entries 0A,10-1F).
struct EntrySelection {
  bool all = true;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first and last, both in
};

// A list of indexes and ranges, comma-separated, in the hexadecimal form of
// the replacement names (either case): "0A,10-1F". EConvertError naming the
// part that is no index or range.
EntrySelection ParseEntryList(const std::string& list);

bool IsSelected(const EntrySelection& selection, uint32_t index);

// Fails with ERangeError naming the first index the selection names that
// the table of the archive at Path, of `count` entries, does not have; and
// where `with_data` is given (by index, as SlotsWithData), one that has no
// data.
void CheckSelection(const EntrySelection& selection, const std::string& Path, uint32_t count,
                    const std::vector<bool>* with_data);

#endif  // FSDPACK_ARCHIVE_ENTRY_SELECTION_H_
