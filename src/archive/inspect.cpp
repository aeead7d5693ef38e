/*
 * Builds the listing's view of an archive without writing anything. It reads the header and table,
 * checks that the selection names only entries in the table, derives each entry's length in offset
 * order, and records by index the size of any replacement file for the selected entries.
 */
#include "archive/inspect.h"

#include "archive/pass_start.h"
#include "archive/replacement_lookup.h"
#include "archive/replacement_name.h"
#include "archive/table.h"
#include "platform/file.h"

ArchiveTable ReadArchiveTable(const std::string& Path, const Strategy& strategy,
                              const EntrySelection& selection) {
  PassStart start = StartPass(Path, PassKind::kList, strategy);
  ArchiveTable table;
  table.size = start.archive.Size();
  table.entry_count = EntryCountOf(start);
  table.header_word = HeaderWordOf(start);
  TMas items = ReadTable(start.archive, table.entry_count, &table.slots);
  // nullptr means entries that have no data are not refused here, unlike in extraction.
  CheckSelection(selection, Path, table.entry_count, nullptr);
  SortByOffset(items);
  // Lengths come from the gap to the next offset, so the items must be sorted first.
  DeriveLengths(items, static_cast<uint32_t>(table.size));
  table.lengths.assign(items.size(), 0);
  table.file_sizes.assign(items.size(), -1);
  for (const TEntry& entry : items) {
    if (entry.Offset != 0) table.lengths[entry.Index] = entry.Length;
    // Entries that are unselected, or that the lookup rules out, keep the -1 set above.
    if (IsSelected(selection, entry.Index) && MayHaveReplacement(start.lookup, entry.Index))
      table.file_sizes[entry.Index] = SizeOfFile(ReplacementName(Path, entry.Index));
  }
  return table;
}
