/*
 * Writes what the tools report to the console, as text for a person or as one JSON object per
 * line: an archive's listing, a dry run's planned replacements, a check of the new archive against
 * a rebuild, and a failure. The JSON writers share BeginArchiveObject, Field and
 * AppendEntryFields, which append to one string that WriteIfLong flushes past 64 KiB. DryRunRecord
 * is filled through Begin and then Replaced, and WriteDryRun reads it.
 */
#include "app/reports.h"

#include <algorithm>
#include <charconv>

#include "app/json.h"
#include "app/terminal_view.h"
#include "archive/hex.h"
#include "archive/layout.h"
#include "archive/replacement_name.h"
#include "platform/console.h"

namespace {

std::string Decimal(uint64_t value) { return std::to_string(value); }

std::string Bytes(uint64_t count) { return Decimal(count) + (count == 1 ? " byte" : " bytes"); }

std::string Entries(uint64_t count) {
  return Decimal(count) + (count == 1 ? " entry" : " entries");
}

// Each slot is kSlotSize bytes: the word at byte 0 is the entry's offset, the one at byte 4 its
// aux word. size_t{index} keeps the product from wrapping at 32 bits.
uint32_t SlotWord(const std::vector<unsigned char>& slots, uint32_t index, size_t at) {
  return LoadWord(slots.data() + size_t{index} * kSlotSize + at);
}

// Appends `value` in decimal.
void AppendNumber(std::string* out, uint64_t value) {
  // 24 bytes hold the 20 digits of the largest uint64_t, so to_chars always fits.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out->append(digits, end);
}

// Appends ", \"name\": " and the value that `append` appends.
template <typename Append>
void Field(std::string* out, const char* name, Append append) {
  out->append(", \"");
  out->append(name);
  out->append("\": ");
  append(out);
}

void NumberField(std::string* out, const char* name, uint64_t value) {
  Field(out, name, [&](std::string* text) { AppendNumber(text, value); });
}

// {"archive": ..., "size": ..., "entry_count": ..., "header_word": ...
void BeginArchiveObject(std::string* out, const std::string& path, uint64_t size,
                        uint32_t entry_count, uint32_t header_word) {
  out->append("{\"archive\": ");
  AppendJsonName(out, path);
  NumberField(out, "size", size);
  NumberField(out, "entry_count", entry_count);
  NumberField(out, "header_word", header_word);
}

// One entry of a listing's "entries": what the table and the folder say.
void AppendEntryFields(std::string* out, const ReplacementNames& names, bool names_plain,
                       uint32_t index, const std::vector<unsigned char>& slots, uint32_t length,
                       int64_t file_size, std::string* name) {
  // The object is left open so WriteDryRun can add fields before the caller closes it with "}".
  uint32_t offset = SlotWord(slots, index, 0);
  out->append("{\"index\": ");
  AppendNumber(out, index);
  NumberField(out, "offset", offset);
  Field(out, "length", [&](std::string* text) {
    // A slot offset of 0 has its length written as null, as the text listing shows a dash.
    if (offset == 0)
      text->append("null");
    else
      AppendNumber(text, length);
  });
  NumberField(out, "aux", SlotWord(slots, index, 4));
  Field(out, "name", [&](std::string* text) {
    if (names_plain) {
      // Valid UTF-8 with nothing to escape, as its path is: as it is.
      text->push_back('"');
      names.Append(index, text);
      text->push_back('"');
      return;
    }
    // `name` is a buffer the caller keeps across entries, so one string serves them all.
    name->clear();
    names.Append(index, name);
    AppendJsonName(text, *name);
  });
  Field(out, "replacement", [&](std::string* text) {
    // A negative size is written as null.
    if (file_size < 0) {
      text->append("null");
    } else {
      text->append("{\"size\": ");
      AppendNumber(text, static_cast<uint64_t>(file_size));
      text->append("}");
    }
  });
}

// The text goes out as it grows, so that a table of millions of entries is
// never held whole.
void WriteIfLong(std::string* text) {
  // 64 << 10 is 65,536 bytes; the text held stays near that plus one entry.
  if (text->size() < (64 << 10)) return;
  ConsoleWrite(*text);
  text->clear();
}

std::string DifferenceText(const std::string& path, const RebuildResult& result) {
  const ArchiveDiffers& difference = result.difference;
  // The table ends kHeaderSize plus one slot per entry into the file. A difference in an entry's
  // block is named by entry, else by region; one past the table or past the existing file's end is
  // told as the two lengths.
  uint64_t table_end = kHeaderSize + uint64_t{kSlotSize} * result.entry_count;
  std::string at = "at byte " + Decimal(difference.offset);
  if (difference.entry >= 0) {
    uint32_t index = static_cast<uint32_t>(difference.entry);
    return at + ", in the block of entry " + FormatHex(index, 2) + " (" +
           ReplacementName(path, index) + ")";
  }
  if (difference.offset < kHeaderSize) return at + ", in the header";
  if (difference.offset < table_end && difference.offset < result.existing_size)
    return at + ", in the table";
  return "in its length: " + Bytes(result.existing_size) + ", a rebuild has " +
         Bytes(result.new_size);
}

}  // namespace

void WriteListing(const std::string& path, const ArchiveTable& table,
                  const EntrySelection& selection, bool json) {
  std::string text;
  if (json) {
    BeginArchiveObject(&text, path, table.size, table.entry_count, table.header_word);
    text.append(", \"entries\": [");
    bool first = true;
    ReplacementNames names(path);
    // Where the path needs no escaping, neither do its replacement names, so each goes straight
    // between quotes.
    bool plain = NeedsNoEscape(path);
    std::string name;
    for (uint32_t index = 0; index < table.entry_count; ++index) {
      if (!IsSelected(selection, index)) continue;
      if (!first) text.append(", ");
      first = false;
      AppendEntryFields(&text, names, plain, index, table.slots, table.lengths[index],
                        table.file_sizes[index], &name);
      text.append("}");
      WriteIfLong(&text);
    }
    text.append("]}");
    ConsoleWrite(text);
    // Ends the object's line.
    ConsoleWriteLine("");
    return;
  }
  ConsoleWriteLine(path + ": " + Bytes(table.size) + ", " + Entries(table.entry_count) +
                   ", header word " + FormatHex(table.header_word, 8));
  // The highest selected index has the widest hex form and sets the index column, and its
  // replacement name sets the name column's width; with nothing selected it stays 0.
  uint32_t widest = 0;
  for (uint32_t index = 0; index < table.entry_count; ++index)
    if (IsSelected(selection, index)) widest = index;
  size_t index_width = FormatHex(widest, 2).size();
  ReplacementNames names(path);
  std::string widest_name;
  names.Append(widest, &widest_name);
  // Columns: index, offset, length, Aux, name, the file's size.
  size_t name_column = index_width + 2 + 3 * 10;
  size_t size_column = name_column + widest_name.size() + 2;
  char hex[8];
  for (uint32_t index = 0; index < table.entry_count; ++index) {
    if (!IsSelected(selection, index)) continue;
    uint32_t offset = SlotWord(table.slots, index, 0);
    size_t line_start = text.size();
    text += FormatHex(index, 2);
    // Padding to a fixed start keeps the columns aligned whatever width FormatHex gave this index.
    text.resize(line_start + index_width + 2, ' ');
    WriteHex8(hex, offset);
    text.append(hex, 8).append("  ");
    if (offset == 0) {
      // An entry with offset 0 shows a dash in place of its length.
      text.append("-         ");
    } else {
      WriteHex8(hex, table.lengths[index]);
      text.append(hex, 8).append("  ");
    }
    WriteHex8(hex, SlotWord(table.slots, index, 4));
    text.append(hex, 8).append("  ");
    names.Append(index, &text);
    text.resize(line_start + size_column, ' ');
    int64_t size = table.file_sizes[index];
    if (size < 0)
      text.push_back('-');
    else
      text += Bytes(static_cast<uint64_t>(size));
    text.append("\r\n");
    WriteIfLong(&text);
  }
  ConsoleWrite(text);
}

void DryRunRecord::Begin(const TMas& items, uint64_t) {
  with_data = SlotsWithData(items);
  entries_with_data = static_cast<uint64_t>(std::count(with_data.begin(), with_data.end(), true));
  // Each slot starts at -1, not replaced, until Replaced sets its size.
  replaced.assign(with_data.size(), -1);
}

void DryRunRecord::Replaced(uint32_t index, uint64_t size, uint64_t) {
  // Indexes past the slots Begin saw are dropped.
  if (index < replaced.size()) replaced[index] = static_cast<int64_t>(size);
}

void WriteDryRun(const std::string& path, const RebuildResult& result,
                 const DryRunRecord& record, const EntrySelection& selection,
                 const std::vector<NearMiss>& misses, bool json) {
  // Counts every replacement, selected or not; the lines below show only selected ones.
  uint64_t replaced_count = static_cast<uint64_t>(
      std::count_if(record.replaced.begin(), record.replaced.end(),
                    [](int64_t size) { return size >= 0; }));
  if (json) {
    std::string text;
    BeginArchiveObject(&text, path, result.archive_size, result.entry_count,
                       result.header_word);
    text.append(", \"entries\": [");
    bool first = true;
    ReplacementNames names(path);
    bool plain = NeedsNoEscape(path);
    std::string name;
    for (const TEntry& entry : result.items) {
      uint32_t index = entry.Index;
      if (!IsSelected(selection, index)) continue;
      if (!first) text.append(", ");
      first = false;
      int64_t size = index < record.replaced.size() ? record.replaced[index] : -1;
      uint32_t old_offset = SlotWord(result.slots, index, 0);
      AppendEntryFields(&text, names, plain, index, result.slots,
                        old_offset != 0 ? entry.Length : 0, size, &name);
      NumberField(&text, "new_offset", entry.Offset);
      // The new length is the replacement's size where there is one, else the old length; an entry
      // with old offset 0 gets null here as for its length.
      Field(&text, "new_length", [&](std::string* out) {
        if (old_offset == 0)
          out->append("null");
        else
          AppendNumber(out, size >= 0 ? static_cast<uint64_t>(size) : result.old_lengths[index]);
      });
      text.append("}");
      WriteIfLong(&text);
    }
    text.append("]");
    Field(&text, "new_archive", [&](std::string* out) { AppendJsonName(out, result.new_path); });
    NumberField(&text, "new_size", result.new_size);
    Field(&text, "replaced", [&](std::string* out) { AppendNumber(out, replaced_count); });
    text.append("}");
    ConsoleWrite(text);
    ConsoleWriteLine("");
    return;
  }
  uint64_t of = record.entries_with_data;
  // Example: 2 of 5 replaced gives "pack.fsd: would replace 2 of 5 entries with data".
  ConsoleWriteLine(path + ": would replace " +
                   (replaced_count == 0 ? std::string("none") : Decimal(replaced_count)) +
                   " of " + Entries(of) + " with data");
  for (uint32_t index = 0; index < record.replaced.size(); ++index) {
    int64_t size = record.replaced[index];
    if (size < 0 || !IsSelected(selection, index)) continue;
    ConsoleWriteLine("  " + FormatHex(index, 2) + "  " + ReplacementName(path, index) + "  " +
                     Bytes(static_cast<uint64_t>(size)) + ", was " +
                     Decimal(result.old_lengths[index]));
  }
  ConsoleWriteLine(result.new_path + ": " + Bytes(result.new_size));
  if (misses.empty()) return;
  ConsoleWriteLine("Not used, though named like replacement files:");
  for (const NearMiss& miss : misses) ConsoleWriteLine("  " + NearMissText(miss));
}

void WriteCheck(const std::string& path, const RebuildResult& result, bool json) {
  if (json) {
    std::string text;
    BeginArchiveObject(&text, path, result.archive_size, result.entry_count,
                       result.header_word);
    Field(&text, "new_archive", [&](std::string* out) { AppendJsonName(out, result.new_path); });
    Field(&text, "exists",
          [&](std::string* out) { out->append(result.missing ? "false" : "true"); });
    // A missing new archive neither matches nor differs.
    bool matches = !result.missing && !result.differs;
    Field(&text, "matches", [&](std::string* out) { out->append(matches ? "true" : "false"); });
    Field(&text, "first_difference", [&](std::string* out) {
      if (!result.differs) {
        out->append("null");
        return;
      }
      out->append("{\"offset\": ");
      AppendNumber(out, result.difference.offset);
      out->append(", \"entry\": ");
      // The entry is null where the difference lies outside every entry's block.
      if (result.difference.entry < 0)
        out->append("null");
      else
        AppendNumber(out, static_cast<uint64_t>(result.difference.entry));
      out->append("}");
    });
    text.append("}");
    ConsoleWriteLine(text);
    return;
  }
  std::string line = result.new_path + ": ";
  if (result.missing)
    line += "missing; nothing to compare with a rebuild of " + path;
  else if (!result.differs)
    line += "matches a rebuild of " + path;
  else
    line += "differs from a rebuild of " + path + " " + DifferenceText(path, result);
  ConsoleWriteLine(line);
}

void WriteJsonFailure(const std::string& path, const std::string& kind,
                      const std::string& message) {
  // The message goes through AppendJsonName, as it may hold a path of any bytes; the kind is the
  // tool's own text.
  std::string text = "{\"archive\": ";
  AppendJsonName(&text, path);
  text.append(", \"error\": {\"kind\": ");
  AppendJsonString(&text, kind);
  text.append(", \"message\": ");
  AppendJsonName(&text, message);
  text.append("}}");
  ConsoleWriteLine(text);
}
