#ifndef FSDPACK_APP_HINT_TEXT_H_
#define FSDPACK_APP_HINT_TEXT_H_

// Pieces the hints after a failure are written with.

#include <stdint.h>

#include <string>
#include <vector>

#include "archive/entry_selection.h"

using Lines = std::vector<std::string>;

// A path's folder part, as DirectoryPartLength cuts it ("pack/").
std::string FolderPart(const std::string& path);
// A folder part as a person names the folder: without its last separator,
// unless that is all there is ("/").
std::string FolderName(const std::string& folder_part);
// "this folder", or "the folder pack"; `starts` a sentence.
std::string FolderText(const std::string& folder_part, bool starts = false);
// A name in a sentence: in double quotes where it holds a blank.
std::string Named(const std::string& name);
// "a", "a or b", "a, b or c".
std::string Listed(const std::vector<std::string>& names);
// "1 entry", "2 entries".
std::string Count(uint64_t count, const char* one, const char* many);
// A size as a person reads it, rounded up: "300 KiB", "12 MiB", "3 GiB".
std::string RoundSize(uint64_t bytes);
// The command that makes `folder` and the folders above it, quoted as the
// system's shell takes it.
std::string MakeFolderCommand(const std::string& folder);
// The folder part, "." components and doubled separators left out.
std::string TidyFolder(const std::string& folder_part);

// What an archive that fails to be read holds, cut short or no archive; or
// where the table is too large. Empty where it cannot be told.
Lines ArchiveCutShort(const std::string& archive);
Lines TableTooLarge(const std::string& archive);
// About how many bytes the run writes: fsdpack's new archive, with the
// replacement files there now; fsdunpack's entries of `selection`. 0 where
// the archive cannot be read.
uint64_t RoomNeeded(const std::string& archive, bool rebuilds, const EntrySelection& selection);

#endif  // FSDPACK_APP_HINT_TEXT_H_
