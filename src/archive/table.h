#ifndef FSDPACK_ARCHIVE_TABLE_H_
#define FSDPACK_ARCHIVE_TABLE_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

class File;

// One slot of the archive's table in memory.
struct TEntry {
  uint32_t Index;   // slot number, from 0
  uint32_t Offset;  // old position of the data, then its new one; 0: no data
  uint32_t Length;  // the slot's Aux word, then for data the derived length
};
using TMas = std::vector<TEntry>;

// The entries whose slots an archive of `size` bytes whose count is
// `entry_count` leaves room for: those whose replacement files a run may
// read or write, before the table is read.
uint32_t EntriesBackedBy(uint32_t entry_count, uint64_t size);

// Reads the table of `count` slots that follows the header into a table in
// index order, and its raw slots into `slots` where that is given.
// ERangeError, before any slot is read, when the table would not fit in
// memory; EReadError on a short table. Memory grows only with what the file
// holds.
TMas ReadTable(const File& archive, uint32_t count, std::vector<unsigned char>* slots);

// What both tools show of an archive once its table is read: the table put
// in offset order, each entry's length derived, one listing line each.
void ListTable(TMas& Items, uint64_t archive_size);

// Stable orderings by ascending unsigned key: entries with equal offsets keep
// their relative order, so after SortByOffset the entries without data come
// first and entries sharing an offset stay in table order.
void SortByOffset(TMas& Items);
void SortByIndex(TMas& Items);

// For entries in offset order: the data of each one with an Offset runs to
// the next entry's Offset, the last one's to the end of the archive (its low
// 32 bits, modulo 2^32). Entries without data keep their Aux word.
void DeriveLengths(TMas& Items, uint32_t archive_size);

// How many bytes of the old archive the entry at `i` of a table in offset
// order owns: its Length, but the entry with the largest offset runs to the
// end of the archive, which may be 4 GiB or more past it, more than Length
// can say; the listing shows Length, the copy moves all of it. Asks the
// entry's old Offset: call it before placement changes that.
uint64_t DataLength(const TMas& Items, size_t i, uint64_t archive_size);

// How much of that data the archive of `archive_size` bytes really holds:
// what progress counts, where a length past the end would count for nothing
// that is there.
uint64_t DataHeld(const TMas& Items, size_t i, uint64_t archive_size);
// The same for every entry: what a pass moves, as progress counts it.
uint64_t DataBytes(const TMas& Items, uint64_t archive_size);
// Whether each slot has data, by index.
std::vector<bool> SlotsWithData(const TMas& Items);

// "OOOOOOOO|LLLLLLLL": old offset and length, eight hexadecimal digits each,
// written at `line` (kListingLineLength characters).
constexpr size_t kListingLineLength = 17;
void FormatListingLine(const TEntry& entry, char* line);

#endif  // FSDPACK_ARCHIVE_TABLE_H_
