#include "archive/refusals.h"

#include "archive/layout.h"
#include "archive/rebuild.h"
#include "archive/replacement_lookup.h"
#include "archive/table.h"
#include "platform/console.h"
#include "platform/failure.h"

namespace {

// How many of entries 0 .. count - 1 have names of their own: without a
// ".fsd" in the path every entry's name is the same, the path itself.
uint32_t EntriesWithOwnNames(const ReplacementLookup& lookup, uint32_t count) {
  return count > 1 && ReplacementName(lookup.path, 0) == ReplacementName(lookup.path, 1) ? 1
                                                                                         : count;
}

// Whether the file `facts` tells of is the replacement file of one of
// entries 0 .. count - 1 under another name. Each name tested costs a
// system call, so only names that can be it are: where the file has a single
// link and its path passes through no symbolic link, no other name reaches
// it but through a link of its own, which the listing tells.
bool IsAnyReplacementFile(const NameFacts& facts, const ReplacementLookup& lookup,
                          uint32_t count) {
  bool other_names = facts.may_have_other_names;
  if (count == 0 || !NewArchiveNameMayReachInputs(facts)) return false;
  count = EntriesWithOwnNames(lookup, count);
  for (uint32_t Index = 0; Index < count; ++Index) {
    if (!MayHaveReplacement(lookup, Index) ||
        (lookup.listed && !other_names && lookup.linked_indexes.count(Index) == 0))
      continue;
    if (SameFile(facts.identity, IdentityOfName(ReplacementName(lookup.path, Index))))
      return true;
  }
  return false;
}

}  // namespace

void RefuseConsoleInto(const FileIdentity& file, const std::string& name) {
  if (DisconnectConsoleFrom(file))
    RaiseFileError(ErrorKind::EFCreateError, name, BusyFileError(),
                   FailureCause::kOutputIntoRunFile);
}

void RefuseConsoleIntoReplacements(const ReplacementLookup& lookup, uint32_t count) {
  if (!ConsoleWritesIntoAFile()) return;
  count = EntriesWithOwnNames(lookup, count);
  std::string first;
  // Both streams may lead into replacement files, each into another: both
  // are cut off before the run fails.
  for (uint32_t Index = 0; Index < count && ConsoleWritesIntoAFile(); ++Index) {
    if (!MayHaveReplacement(lookup, Index)) continue;
    std::string name = ReplacementName(lookup.path, Index);
    if (DisconnectConsoleFrom(IdentityOfName(name)) && first.empty()) first = name;
  }
  if (!first.empty())
    RaiseFileError(ErrorKind::EFCreateError, first, BusyFileError(),
                   FailureCause::kOutputIntoRunFile);
}

void RefuseConsoleIntoRun(const std::vector<std::string>& paths, bool rebuilds) {
  for (const std::string& Path : paths) {
    if (!ConsoleWritesIntoAFile()) return;
    RefuseConsoleInto(IdentityOfName(Path), Path);
    if (rebuilds) {
      std::string new_path = NewArchivePath(Path);
      RefuseConsoleInto(IdentityOfName(new_path), new_path);
    }
    unsigned char count[4];
    uint64_t size = 0;
    if (!PeekFile(Path, count, sizeof count, &size)) continue;
    uint32_t backed = EntriesBackedBy(LoadWord(count), size);
    RefuseConsoleIntoReplacements(PrepareReplacementLookup(Path, true, backed), backed);
  }
}

bool NewArchiveNameMayReachInputs(const NameFacts& facts) {
  return facts.identity.known && (facts.may_have_other_names || facts.size > 0);
}

void RefuseNewArchiveName(const std::string& new_path, const NameFacts& facts,
                          const FileIdentity& old, const ReplacementLookup& lookup,
                          uint32_t count) {
  int error = ReplaceableError(new_path);
  if (error != 0 && error != HeldFileError())
    RaiseFileError(ErrorKind::EFCreateError, new_path, error);
  // The run's own hold on an input reads as another program's: the same
  // report, with its cause.
  if (SameFile(facts.identity, old) || IsAnyReplacementFile(facts, lookup, count))
    RaiseFileError(ErrorKind::EFCreateError, new_path, HeldFileError(),
                   FailureCause::kNewNameIsInput);
  if (error != 0) RaiseFileError(ErrorKind::EFCreateError, new_path, error);
}
