#include "app/hints.h"

#include <ctype.h>
#include <stdint.h>

#include <algorithm>

#include "archive/hex.h"
#include "archive/layout.h"
#include "archive/rebuild.h"
#include "archive/replacement_name.h"
#include "archive/table.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace {

constexpr size_t kNamesShown = 3;

const char kHolders[] = "a game, an editor, a sync tool or a virus scanner";

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool EndsWithFsd(const std::string& name) {
  return name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".fsd";
}

// The edits that make `a` into `b`: letters inserted, removed or changed.
size_t EditDistance(const std::string& a, const std::string& b) {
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

std::string FolderPart(const std::string& path) {
  return path.substr(0, DirectoryPartLength(path));
}

// A folder part as a person names the folder: without its last separator,
// unless that is all there is ("/").
std::string FolderName(const std::string& folder_part) {
  return folder_part.size() > 1 ? folder_part.substr(0, folder_part.size() - 1) : folder_part;
}

// "this folder", or "the folder " and the folder as the path spells it;
// `starts` a sentence.
std::string FolderText(const std::string& folder_part, bool starts = false) {
  std::string text = folder_part.empty() ? "this folder" : "the folder " + FolderName(folder_part);
  if (starts) text[0] = 'T';
  return text;
}

// The .fsd files of a folder, in name order.
std::vector<std::string> FsdFilesIn(const std::string& folder_part) {
  std::vector<std::string> names;
  ListDirectory(folder_part, [&](const std::string& name, bool) {
    if (EndsWithFsd(name) && FileExists(folder_part + name)) names.push_back(name);
  });
  std::sort(names.begin(), names.end());
  return names;
}

// "a", "a or b", "a, b or c".
std::string Listed(const std::vector<std::string>& names, const char* last_joint) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? std::string(" ") + last_joint + " " : ", ";
    text += names[i];
  }
  return text;
}

std::string Count(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A size as a person reads it, rounded up: "300 KiB", "12 MiB", "3 GiB".
std::string RoundSize(uint64_t bytes) {
  const char* units[] = {"KiB", "MiB", "GiB"};
  uint64_t value = (bytes + 1023) >> 10;
  size_t unit = 0;
  while (unit + 1 < 3 && value > 9999) {
    value = (value + 1023) >> 10;
    ++unit;
  }
  return std::to_string(value) + " " + units[unit];
}

// The command that makes `folder_part` and the folders above it, as the
// system's shell takes it.
std::string MakeFolderCommand(const std::string& folder_part) {
  std::string folder = folder_part.substr(0, folder_part.size() - 1);
  bool windows = kPathSeparator[0] == '\\';
  if (folder.find(' ') != std::string::npos)
    folder = windows ? "\"" + folder + "\"" : "'" + folder + "'";
  if (windows) return "mkdir " + folder;
  return folder.find('/') == std::string::npos ? "mkdir " + folder : "mkdir -p " + folder;
}

// The entry whose replacement name is `name`, where it is one of Path's.
int64_t EntryOfName(const std::string& Path, const std::string& name) {
  size_t at = Path.find(kArchivePattern);
  if (at == std::string::npos || name.compare(0, at + 1, Path.substr(0, at) + "_") != 0) return -1;
  size_t digits = at + 1;
  size_t end = digits;
  while (end < name.size() && end - digits < 8 && isxdigit(static_cast<unsigned char>(name[end])))
    ++end;
  int64_t index = IndexOfDigits(Lower(name.substr(digits, end - digits)));
  if (index < 0 || ReplacementName(Path, static_cast<uint32_t>(index)) != name) return -1;
  return index;
}

std::vector<std::string> ArchiveNotThere(const std::string& archive) {
  std::string folder = FolderPart(archive);
  if (!folder.empty() && !NameExists(folder))
    return {"There is no folder " + FolderName(folder) + ": check the path."};
  std::string leaf = archive.substr(folder.size());
  std::vector<std::string> there = FsdFilesIn(folder);
  std::vector<std::string> close = CloseNames(leaf, there, kNamesShown);
  if (!close.empty()) {
    for (std::string& name : close) name = folder + name;
    return {"Did you mean " + Listed(close, "or") + "?"};
  }
  if (there.empty()) return {FolderText(folder, true) + " holds no .fsd file."};
  return {FolderText(folder, true) + " holds " + Count(there.size(), ".fsd file", ".fsd files") +
          ", none named like " + leaf + "."};
}

std::vector<std::string> FolderGiven(const std::string& archive) {
  std::string folder = archive;
  if (folder.back() != '/' && folder.back() != kPathSeparator[0]) folder += kPathSeparator;
  std::vector<std::string> there = FsdFilesIn(folder);
  if (there.empty()) return {archive + " is a folder, and holds no .fsd file: name an archive."};
  if (there.size() > kNamesShown) there.resize(kNamesShown);
  for (std::string& name : there) name = folder + name;
  return {archive + " is a folder: name an archive in it, such as " + Listed(there, "or") + "."};
}

// What an archive that fails to be read holds: cut short, or no archive.
std::vector<std::string> ArchiveCutShort(const std::string& archive) {
  const char kIncomplete[] =
      "It is incomplete (a copy or download cut short), or no .fsd archive.";
  File file = File::OpenIfFile(archive, FileMode::kReadShared);
  if (!file.IsOpen()) return {};
  uint64_t size = file.Size();
  unsigned char header[kHeaderSize];
  if (size < kHeaderSize)
    return {archive + " has only " + Count(size, "byte", "bytes") +
                ", too few for the header of a .fsd archive.",
            kIncomplete};
  file.ReadAt(0, header, sizeof header);
  uint32_t count = LoadWord(header);
  uint64_t table_end = kHeaderSize + uint64_t{kSlotSize} * count;
  if (size < table_end)
    return {archive + ": its table claims " + Count(count, "entry", "entries") + ", which take " +
                std::to_string(table_end) + " bytes, but the file has " + std::to_string(size) +
                ".",
            kIncomplete};
  TMas items = ReadTable(file, count, nullptr);
  SortByOffset(items);
  DeriveLengths(items, static_cast<uint32_t>(size));
  for (size_t i = 0; i < items.size(); ++i) {
    uint64_t start = items[i].Offset;
    uint64_t end = start + DataLength(items, i, size);
    if (start == 0 || end <= size) continue;
    return {archive + ": entry " + FormatHex(items[i].Index, 2) + " runs from byte " +
                std::to_string(start) + " to byte " + std::to_string(end) +
                ", past the end of the file at byte " + std::to_string(size) + ".",
            kIncomplete};
  }
  return {archive + " shrank while it was read: another program changed it meanwhile.",
          "Run again once that is done."};
}

std::vector<std::string> TooLarge(const std::string& archive) {
  File file = File::OpenIfFile(archive, FileMode::kReadShared);
  unsigned char count[4];
  if (file.IsOpen() && file.ReadAtMost(0, count, sizeof count) == sizeof count &&
      uint64_t{LoadWord(count)} * sizeof(TEntry) >= (uint64_t{1} << 31))
    return {archive + ": its table claims " + Count(LoadWord(count), "entry", "entries") +
                ", far more than a file of " + std::to_string(file.Size()) + " bytes holds:",
            "it is no .fsd archive."};
  return {"The new archive would pass 4 GiB, which the offsets of its table cannot reach.",
          "Replace fewer entries, or with smaller files."};
}

// The name the archive's path is to have: its last extension in lower case.
std::string WithLowerFsd(const std::string& archive) {
  size_t dot = archive.rfind('.');
  if (dot == std::string::npos || dot < DirectoryPartLength(archive)) return archive + ".fsd";
  return Lower(archive.substr(dot)) == ".fsd" ? archive.substr(0, dot) + ".fsd" : archive + ".fsd";
}

std::vector<std::string> ReplacementTrouble(const Failure& failure, int64_t entry) {
  std::string whose = failure.path + " is the replacement file of entry " +
                      FormatHex(static_cast<uint32_t>(entry), 2) + ".";
  switch (ClassifyError(failure.system_error)) {
    case ErrorClass::kHeld:
      return {whose, std::string("Another program holds it open: ") + kHolders + ".",
              "Close it and run again."};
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

std::vector<std::string> CannotWrite(const Failure& failure, const HintContext& context) {
  std::string written = failure.path.empty() && context.rebuilds && !context.archive.empty()
                            ? NewArchivePath(context.archive)
                            : failure.path.empty() ? context.archive : failure.path;
  std::string folder = FolderText(FolderPart(written));
  switch (ClassifyError(failure.system_error)) {
    case ErrorClass::kDiskFull: {
      // What is written is about as large as the archive read.
      std::string needs;
      File archive = File::OpenIfFile(context.archive, FileMode::kReadShared);
      if (archive.IsOpen() && archive.Size() > 0)
        needs = std::string(": ") + (context.rebuilds ? "the new archive needs" : "the entries need") +
                " about " + RoundSize(archive.Size()) + " there";
      return {"The disk that holds " + folder + " is full" + needs + ".",
              "Free space there and run again."};
    }
    case ErrorClass::kFileTooLarge:
      return {"A limit on the size of a file (ulimit -f) stopped the writing of " + written + ".",
              "Raise the limit and run again."};
    case ErrorClass::kReadOnly:
      return {"The disk that holds " + folder + " takes no writes: it is read-only."};
    case ErrorClass::kAccessDenied:
      return {"You may not write in " + folder + ".",
              "Give yourself that right, or work in a folder of your own."};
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
    size_t distance = Lower(other) == Lower(name) ? 0 : EditDistance(name, other);
    if (distance <= 2) close.push_back({distance, other});
  }
  std::sort(close.begin(), close.end());
  std::vector<std::string> result;
  for (size_t i = 0; i < close.size() && i < count; ++i) result.push_back(close[i].second);
  return result;
}

namespace {

std::vector<std::string> HintsFor(const Failure& failure, const HintContext& context) {
  const std::string& archive = context.archive;
  ErrorClass error = ClassifyError(failure.system_error);
  switch (failure.cause) {
    case FailureCause::kOutputIntoRunFile:
      return {"Standard output or error was led into " + failure.path +
                  ", which this run reads or writes:",
              "send it to another file."};
    case FailureCause::kNewNameIsInput:
      return {failure.path + " is the archive itself, or one of its replacement files, under "
                             "another name (a link):",
              "remove that link, or rebuild into another folder."};
    case FailureCause::kNoFsdInName:
      return {"Rename it to " + WithLowerFsd(archive) +
              ", or type it so: the entry names are formed from a lower-case .fsd."};
    case FailureCause::kEntrySelection:
      return {};
    case FailureCause::kOther:
      break;
  }
  bool about_archive = !archive.empty() && failure.path == archive;
  switch (failure.kind) {
    case ErrorKind::EFOpenError:
      if (about_archive && (error == ErrorClass::kNotFound || error == ErrorClass::kPathNotFound))
        return ArchiveNotThere(archive);
      if (about_archive && NameExists(archive) && !FileExists(archive)) return FolderGiven(archive);
      if (about_archive && error == ErrorClass::kHeld && context.rebuilds &&
          archive.find(kArchivePattern) == std::string::npos)
        return {archive + " has no lower-case .fsd, so the replacement name of every entry is "
                          "the archive itself.",
                "Rename it to " + WithLowerFsd(archive) + ", or type it so."};
      if (!about_archive && !archive.empty()) {
        int64_t entry = EntryOfName(archive, failure.path);
        if (entry >= 0) return ReplacementTrouble(failure, entry);
      }
      if (error == ErrorClass::kHeld)
        return {"Another program holds " + failure.path + " open: " + kHolders + ".",
                "Close it and run again."};
      if (error == ErrorClass::kAccessDenied)
        return {"You have no right to read " + failure.path + ": give yourself that right."};
      return {};
    case ErrorKind::EFCreateError:
      if (!archive.empty() && context.rebuilds && failure.path == NewArchivePath(archive) &&
          !NeedsNewFolderBeside(archive) &&
          (error == ErrorClass::kNotFound || error == ErrorClass::kPathNotFound)) {
        std::string folder = FolderPart(failure.path);
        return {"The new archive goes into the folder " + FolderName(folder) +
                    ", which is not there.",
                "Make it: " + MakeFolderCommand(folder),
                "Or give the archive's full path: the folder new is then made beside it."};
      }
      if (error == ErrorClass::kNotFound || error == ErrorClass::kPathNotFound)
        return {"The folder " + FolderName(FolderPart(failure.path)) + " is not there."};
      if (error == ErrorClass::kHeld)
        return {"Another program holds " + failure.path + " open: " + kHolders + ".",
                "Close it and run again."};
      return CannotWrite(failure, context);
    case ErrorKind::EWriteError:
      return CannotWrite(failure, context);
    case ErrorKind::EReadError:
      if (!archive.empty() && !failure.path.empty() && failure.path != archive) {
        int64_t entry = EntryOfName(archive, failure.path);
        if (entry >= 0) return ReplacementTrouble(failure, entry);
      }
      if (!archive.empty()) return ArchiveCutShort(archive);
      return {};
    case ErrorKind::ERangeError:
      if (!archive.empty()) return TooLarge(archive);
      return {};
    default:
      return {};
  }
}

}  // namespace

std::vector<std::string> FailureHints(const Failure& failure, const HintContext& context) {
  // The files are looked at again, and may have changed or gone since:
  // whatever fails now costs the hint, never the report before it.
  try {
    return HintsFor(failure, context);
  } catch (...) {
    return {};
  }
}
