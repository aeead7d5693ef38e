#ifndef FSDPACK_ARCHIVE_REPLACEMENT_LOOKUP_H_
#define FSDPACK_ARCHIVE_REPLACEMENT_LOOKUP_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "archive/replacement_name.h"
#include "platform/file.h"



// Finds the replacement files of one archive. Testing every entry's name
// costs a system call per entry. Where all names lie in one directory and
// differ only in the index, one listing of that directory tells which entries
// may have a file (its name there, ignoring ASCII case for the file systems
// that do), and only those names are tested. Where most entries have a file
// (as right after fsdunpack), nearly every name is opened anyway, and the
// listing would only add a read of every name in the directory: it is left
// out, unless the names that may be links are wanted. The answer is the
// same either way: a link counts by what it points to, a directory never
// counts.
struct ReplacementLookup {
  std::string path;
  bool listed = false;
  std::unordered_set<uint32_t> listed_indexes;
  std::unordered_set<uint32_t> linked_indexes;  // of those, names that may be links
};

// With `listed` false every name is tested on its own. `count`: the entries
// whose names will be looked up, 0 .. count - 1. `links_wanted`: list where
// the names allow it, however many entries have files, as that tells which
// names may be links.
ReplacementLookup PrepareReplacementLookup(const std::string& Path, bool listed,
                                           uint32_t count, bool links_wanted = false);

// The name of entry Index's replacement file, or "" when it has none.
std::string FindReplacement(const ReplacementLookup& lookup, uint32_t Index);

// Whether entry Index's replacement name exists in any form: a file, a
// directory, a link, even one that leads nowhere.
bool ReplacementNameTaken(const ReplacementLookup& lookup, uint32_t Index);

// Whether entry Index may have a replacement file: false only where the
// listing shows no name for it.
bool MayHaveReplacement(const ReplacementLookup& lookup, uint32_t Index);

// Entry Index's replacement file, opened shared as it is now; a File that is
// not open where there is none. EFOpenError where it cannot be opened.
File OpenReplacement(const ReplacementLookup& lookup, uint32_t Index);

#endif  // FSDPACK_ARCHIVE_REPLACEMENT_LOOKUP_H_
