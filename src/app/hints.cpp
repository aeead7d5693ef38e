/*
 * Turns a failure and the run's context into up to three lines of plain advice, looking at the
 * file system again to tell which case applies. FailureHints runs HintsFor inside a catch-all.
 * HintsFor checks the failure's cause first, then its kind, and hands open, create, write and read
 * failures to CannotOpen, FolderNotThere, CannotWrite, ReplacementTrouble and the table helpers.
 * The path helpers climb a path's folders by alternating FolderPart and FolderName. EntryOfName
 * tells whether a failed path is one of the archive's replacement files, so that the hint can name
 * its entry.
 */
#include "app/hints.h"

#include <ctype.h>
#include <stdint.h>

#include <algorithm>

#include "app/hint_text.h"
#include "archive/hex.h"
#include "archive/rebuild.h"
#include "archive/replacement_name.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace {

// How many names a hint lists at most, both for near names of an archive not found and for the
// archives of a folder given in place of one.
constexpr size_t kNamesShown = 3;

// kHolders always goes out as a line of its own after the held-file advice, which is given in
// three places.
const char kCloseIt[] = "close it and run again.";
const char kHolders[] = "It may be a game, an editor, a sync tool or a virus scanner.";

bool EndsWithFsd(const std::string& name) {
  // The size above 4 keeps a bare ".fsd" out, so a name must have something before its extension;
  // case is ignored, so "PACK.FSD" counts.
  return name.size() > 4 && LowerCase(name.substr(name.size() - 4)) == ".fsd";
}

// The edits that make `a` into `b`: letters inserted, removed or changed.
size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the Levenshtein table, updated in place: row[j] holds the distance from the first i
  // letters of a to the first j of b, and `diagonal` keeps the old row[j - 1] that the update
  // overwrites. Case counts here. Example: "pak.fsd" to "pack.fsd" is 1, one insert.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The .fsd files of a folder, in name order; false where it cannot be
// listed (no right to), when nothing can be told of what it holds.
bool FsdFilesIn(const std::string& folder_part, std::vector<std::string>* names) {
  // The bool the listing passes is not used; FileExists keeps out folders named like archives. The
  // sort makes the hint the same whatever order the listing gives.
  bool listed = ListDirectory(folder_part, [&](const std::string& name, bool) {
    if (EndsWithFsd(name) && FileExists(folder_part + name)) names->push_back(name);
  });
  std::sort(names->begin(), names->end());
  return listed;
}

// A name of that folder as it is to be typed: one that starts with "-"
// would be read as an option.
std::string AsTyped(const std::string& folder_part, const std::string& name) {
  // Only a bare name needs this, since with a folder part in front it no longer starts with a
  // dash: "-old.fsd" becomes "./-old.fsd" with the system's separator.
  if (folder_part.empty() && !name.empty() && name[0] == '-')
    return std::string(".") + kPathSeparator + name;
  return folder_part + name;
}

// The deepest folder above `path` that is there: where a folder or file
// would be made.
std::string ExistingFolderPart(const std::string& path) {
  // Each turn drops the last folder: for "a/b/c.fsd" with no "a/b" it tries "a/", then "", which
  // stands for the current folder and ends the loop.
  std::string folder = FolderPart(path);
  while (!folder.empty() && !DirectoryExists(FolderName(folder)))
    folder = FolderPart(FolderName(folder));
  return folder;
}

// The first folder on the way to `path` whose name something else has (a
// file, a link that leads nowhere); empty where there is none.
std::string BlockedFolder(const std::string& path) {
  // The walk goes upward and keeps overwriting `blocked`, so the one returned is the highest
  // blocked folder, the first met going down to `path`. It stops at an empty part or at the root,
  // whose FolderName is itself.
  std::string folder = FolderPart(path);
  std::string blocked;
  for (; !folder.empty() && folder != FolderName(folder); folder = FolderPart(FolderName(folder))) {
    if (NameExists(FolderName(folder)) && !DirectoryExists(FolderName(folder)))
      blocked = FolderName(folder);
  }
  return blocked;
}

// The entry whose replacement name is `name`, where it is one of Path's.
int64_t EntryOfName(const std::string& Path, const std::string& name) {
  // The name must be the path up to the archive pattern, an underscore, then up to 8 hex digits.
  // Parsing alone accepts names that are never made, so the index counts only where
  // ReplacementName gives exactly `name` back; else -1.
  size_t at = Path.find(kArchivePattern);
  if (at == std::string::npos || name.compare(0, at + 1, Path.substr(0, at) + "_") != 0) return -1;
  size_t digits = at + 1;
  size_t end = digits;
  while (end < name.size() && end - digits < 8 && isxdigit(static_cast<unsigned char>(name[end])))
    ++end;
  int64_t index = IndexOfDigits(LowerCase(name.substr(digits, end - digits)));
  if (index < 0 || ReplacementName(Path, static_cast<uint32_t>(index)) != name) return -1;
  return index;
}

// The name the archive's path is to have: its last extension in lower case.
std::string WithLowerFsd(const std::string& archive) {
  // A dot inside the folder part is no extension. Examples: "Pack.FSD" becomes "Pack.fsd",
  // "pack.zip" becomes "pack.zip.fsd", "my.dir/pack" becomes "my.dir/pack.fsd".
  size_t dot = archive.rfind('.');
  if (dot == std::string::npos || dot < DirectoryPartLength(archive)) return archive + ".fsd";
  bool fsd = LowerCase(archive.substr(dot)) == ".fsd";
  return fsd ? archive.substr(0, dot) + ".fsd" : archive + ".fsd";
}

// The checks go from the surest to the vaguest: a name that is there though opening found nothing,
// then its folder, then what the folder holds. Where the folder cannot be listed, nothing more is
// said.
Lines ArchiveNotThere(const std::string& archive) {
  std::string folder = FolderPart(archive);
  std::string leaf = archive.substr(folder.size());
  if (NameExists(archive))
    return {Named(archive) + " is a link to a file that is not there."};
  if (!folder.empty() && !DirectoryExists(FolderName(folder))) {
    if (FileExists(FolderName(folder)))
      return {Named(FolderName(folder)) + " is a file, not a folder."};
    return {"There is no folder " + Named(FolderName(folder)) + ": check the path."};
  }
  std::vector<std::string> there;
  if (!FsdFilesIn(folder, &there)) return {};
  // A pattern left unexpanded matched nothing, so offering near names would mislead.
  if (leaf.find_first_of("*?") != std::string::npos)
    return {"No file in " + FolderText(folder) + " matches " + Named(leaf) + "."};
  std::vector<std::string> close = CloseNames(leaf, there, kNamesShown);
  if (!close.empty()) {
    for (std::string& name : close) name = AsTyped(folder, name);
    return {"Did you mean " + Listed(close) + "?"};
  }
  if (there.empty()) return {FolderText(folder, true) + " holds no .fsd file."};
  return {FolderText(folder, true) + " holds " + Count(there.size(), ".fsd file", ".fsd files") +
          ", none named like " + Named(leaf) + "."};
}

// Its one caller passes a non-empty path that is a directory, so back() has a character to look
// at.
Lines FolderGiven(const std::string& archive) {
  std::string folder = archive;
  if (folder.back() != '/' && folder.back() != kPathSeparator[0]) folder += kPathSeparator;
  std::vector<std::string> there;
  if (!FsdFilesIn(folder, &there)) return {Named(archive) + " is a folder: name an archive in it."};
  if (there.empty()) return {Named(archive) + " is a folder, and holds no .fsd file."};
  if (there.size() > kNamesShown) there.resize(kNamesShown);
  for (std::string& name : there) name = folder + name;
  return {Named(archive) + " is a folder: name an archive in it,",
          "such as " + Listed(there) + "."};
}

// The first line always ties the path to its entry; the rest follows the error class, and a read
// error with no class of its own is told as the file shrinking while read.
Lines ReplacementTrouble(const Failure& failure, int64_t entry) {
  std::string whose = Named(failure.path) + " is the replacement file of entry " +
                      FormatHex(static_cast<uint32_t>(entry), 2) + ".";
  switch (ClassifyError(failure.system_error)) {
    case ErrorClass::kHeld:
      return {whose, std::string("Another program has it open: ") + kCloseIt, kHolders};
    case ErrorClass::kAccessDenied:
      return {whose, "You have no right to read it: give yourself that right, or move it away."};
    case ErrorClass::kNotAFile:
      return {whose, "It is no file but a FIFO, socket or device:",
              "put the entry's data there as a file, or remove it."};
    default:
      if (failure.kind == ErrorKind::EReadError)
        return {whose, "It shrank while it was read: another program changed it meanwhile.",
                "Run again once that is done."};
      return {whose};
  }
}

Lines CannotOpen(const Failure& failure, const HintContext& context) {
  const std::string& archive = context.archive;
  ErrorClass error = ClassifyError(failure.system_error);
  // A folder is reported as such whatever error opening it gave, so that check comes first.
  bool about_archive = !archive.empty() && failure.path == archive;
  if (about_archive && DirectoryExists(archive)) return FolderGiven(archive);
  if (about_archive && (error == ErrorClass::kNotFound || error == ErrorClass::kPathNotFound))
    return ArchiveNotThere(archive);
  // Only in a rebuild, and only where the name lacks the archive pattern, is a held archive put
  // down to its name rather than to another program.
  if (about_archive && error == ErrorClass::kHeld && context.rebuilds &&
      archive.find(kArchivePattern) == std::string::npos)
    return {Named(archive) + " has no lower-case .fsd: every entry's replacement name",
            "would be the archive itself. Rename it to " + Named(WithLowerFsd(archive)) + "."};
  // Any other path may be a replacement file, whose entry hint wins over the generic ones below.
  if (!about_archive && !archive.empty()) {
    int64_t entry = EntryOfName(archive, failure.path);
    if (entry >= 0) return ReplacementTrouble(failure, entry);
  }
  switch (error) {
    case ErrorClass::kHeld:
      return {"Another program has " + Named(failure.path) + " open: " + kCloseIt, kHolders};
    case ErrorClass::kAccessDenied:
      // A name that cannot even be seen means the folder itself is closed to the user.
      if (!NameExists(failure.path))
        return {"You have no right to look into " + FolderText(FolderPart(failure.path)) + "."};
      return {"You have no right to read " + Named(failure.path) + ": give yourself that right."};
    case ErrorClass::kNotAFile:
      return {Named(failure.path) + " is no file but a FIFO, socket or device."};
    default:
      return {};
  }
}

Lines CannotWrite(const Failure& failure, const HintContext& context) {
  const std::string& written = failure.path;
  // The nearest folder that exists is named, as the file or its folders may not be made yet.
  std::string folder = FolderText(ExistingFolderPart(written));
  switch (ClassifyError(failure.system_error)) {
    case ErrorClass::kDiskFull: {
      // RoomNeeded gives 0 where the archive cannot be read; the estimate is then left out and the
      // second line starts with "free space".
      uint64_t room = RoomNeeded(context.archive, context.rebuilds, context.selection);
      std::string needs;
      if (room > 0)
        needs = std::string(context.rebuilds ? "The new archive needs" : "The entries need") +
                " about " + RoundSize(room) + ": ";
      return {"The disk that holds " + folder + " is full.",
              needs + "free space there and run again."};
    }
    case ErrorClass::kFileTooLarge:
      return {Named(written) + " grew past the largest file allowed here:",
              "a limit such as ulimit -f, or the file system's. Raise it, or use another disk."};
    case ErrorClass::kReadOnly:
      return {FolderText(ExistingFolderPart(written), true) +
              " is on a disk that takes no writes (read-only)."};
    case ErrorClass::kAccessDenied:
      // A create denied on a file already there is about that file, not its folder.
      if (failure.kind == ErrorKind::EFCreateError && FileExists(written))
        return {"You have no right to write " + Named(written) + ", which is there already.",
                "Remove it, or give yourself that right."};
      return {"You may not write in " + folder + ".",
              "Give yourself that right, or work in a folder of your own."};
    default:
      return {};
  }
}

// A file or folder the new archive or an entry's file was to be made in is
// not there.
Lines FolderNotThere(const Failure& failure, const HintContext& context) {
  // A blocked folder explains a not-found error whatever was being written, so it is told first.
  std::string blocked = BlockedFolder(failure.path);
  if (!blocked.empty())
    return {Named(blocked) + " is no folder (a file, or a link that leads nowhere),",
            "yet " + Named(failure.path) + " goes into it. Move it away and run again."};
  std::string folder = FolderPart(failure.path);
  const std::string& archive = context.archive;
  // A rebuild writing NewArchivePath with no folder to make beside the archive: that missing
  // folder is the one to make, tidied before it goes into the text and the command.
  if (context.rebuilds && failure.path == NewArchivePath(archive) &&
      !NeedsNewFolderBeside(archive)) {
    folder = TidyFolder(folder);
    return {"The new archive goes into the folder " + Named(FolderName(folder)) +
                ", which is not there.",
            "Make it: " + MakeFolderCommand(FolderName(folder)),
            "Or give the archive's full path: the folder new is then made beside it."};
  }
  // In an unpack, an entry going into a folder other than the archive's means its folder part was
  // renamed too.
  if (!context.rebuilds && !archive.empty() && folder != FolderPart(archive))
    return {"Entry names replace every .fsd of the path, the folder's too,",
            "so they go into " + Named(FolderName(folder)) + ", which is not there.",
            "Rename the folder so that its name holds no .fsd."};
  return {"The folder " + Named(FolderName(folder)) + " is not there."};
}

Lines HintsFor(const Failure& failure, const HintContext& context) {
  const std::string& archive = context.archive;
  ErrorClass error = ClassifyError(failure.system_error);
  // A set cause decides the hint before the error kind is looked at; kEntrySelection gets none,
  // and kOther falls through.
  switch (failure.cause) {
    case FailureCause::kOutputIntoRunFile:
      // Standard error is a terminal, or this would not be read.
      return {"Standard output was led into " + Named(failure.path) + ",",
              "which this run reads or writes: send it to another file."};
    case FailureCause::kNewNameIsInput:
      return {"The new archive's name " + Named(failure.path) + " leads to a file the run reads:",
              "the archive or one of its replacement files (a link).",
              "Remove that link, or rebuild into another folder."};
    case FailureCause::kNoFsdInName:
      return {"Entry names are made from a lower-case .fsd in the archive's name.",
              "Rename it to " + Named(WithLowerFsd(archive)) + "."};
    case FailureCause::kEntrySelection:
      return {};
    case FailureCause::kOther:
      break;
  }
  switch (failure.kind) {
    case ErrorKind::EFOpenError:
      return CannotOpen(failure, context);
    case ErrorKind::EFCreateError:
      // Not found while creating means a folder on the way is missing.
      if (error == ErrorClass::kNotFound || error == ErrorClass::kPathNotFound)
        return FolderNotThere(failure, context);
      if (error == ErrorClass::kHeld)
        return {"Another program has " + Named(failure.path) + " open: " + kCloseIt, kHolders};
      return CannotWrite(failure, context);
    case ErrorKind::EWriteError:
      return CannotWrite(failure, context);
    case ErrorKind::EReadError:
      // A read error on a path other than the archive may be a replacement file; anything else is
      // told as the archive cut short.
      if (!archive.empty() && !failure.path.empty() && failure.path != archive) {
        int64_t entry = EntryOfName(archive, failure.path);
        if (entry >= 0) return ReplacementTrouble(failure, entry);
      }
      return archive.empty() ? Lines() : ArchiveCutShort(archive);
    case ErrorKind::ERangeError:
      return archive.empty() ? Lines() : TableTooLarge(archive);
    default:
      return {};
  }
}

}  // namespace

std::vector<std::string> CloseNames(const std::string& name, const std::vector<std::string>& names,
                                    size_t count) {
  std::vector<std::pair<size_t, std::string>> close;
  for (const std::string& other : names) {
    if (other == name) continue;
    // A case-only difference scores 0 and sorts ahead of any real edit; the exact name is skipped.
    // Pairs sort by distance, then name. Example for "pak.fsd": "Pak.fsd" (0), then "pack.fsd"
    // (1); "pk.f" is 3 off and left out.
    size_t distance = LowerCase(other) == LowerCase(name) ? 0 : EditDistance(name, other);
    if (distance <= 2) close.push_back({distance, other});
  }
  std::sort(close.begin(), close.end());
  std::vector<std::string> result;
  for (size_t i = 0; i < close.size() && i < count; ++i) result.push_back(close[i].second);
  return result;
}

std::vector<std::string> FailureHints(const Failure& failure, const HintContext& context) {
  // The files are looked at again, and may have changed or gone since:
  // whatever fails now costs the hint, never the report before it.
  try {
    return HintsFor(failure, context);
  } catch (...) {
    return {};
  }
}
