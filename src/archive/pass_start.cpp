#include "archive/pass_start.h"

#include "archive/layout.h"
#include "archive/rebuild.h"
#include "archive/refusals.h"
#include "archive/replacement_name.h"
#include "archive/table.h"
#include "platform/failure.h"

PassStart StartPass(const std::string& Path, PassKind kind, const Strategy& strategy) {
  PassStart start;
  // Asked by name before the open too, as the open may fail and be reported.
  RefuseConsoleInto(IdentityOfName(Path), Path);
  std::string new_path;
  if (kind == PassKind::kRebuild) {
    new_path = NewArchivePath(Path);
    RefuseConsoleInto(IdentityOfName(new_path), new_path);
  }
  start.archive = File::Open(Path, FileMode::kRead);
  RefuseConsoleInto(start.archive.Identity(), Path);
  // Entry names replace each ".fsd" of the path: without one, every entry
  // would be named as the archive itself, and nothing could be taken out.
  if (kind == PassKind::kExtract && Path.find(kArchivePattern) == std::string::npos)
    RaiseFileError(ErrorKind::EFCreateError, Path,
                   "The archive's name has no lower-case .fsd to form entry names from",
                   FailureCause::kNoFsdInName);
  start.header_bytes = start.archive.ReadAtMost(0, start.header, sizeof start.header);
  if (start.header_bytes >= 4)
    start.backed = EntriesBackedBy(LoadWord(start.header), start.archive.Size());
  bool links_matter = false;
  if (kind == PassKind::kRebuild) {
    start.new_archive = FactsOfName(new_path);
    links_matter = NewArchiveNameMayReachInputs(start.new_archive);
  }
  start.lookup =
      PrepareReplacementLookup(Path, strategy.listed_lookup, start.backed, links_matter);
  RefuseConsoleIntoReplacements(start.lookup, start.backed);
  return start;
}

uint32_t EntryCountOf(const PassStart& start) {
  if (start.header_bytes < 4) RaiseShortRead(start.archive.path());
  return LoadWord(start.header);
}

uint32_t HeaderWordOf(const PassStart& start) {
  if (start.header_bytes < 8) RaiseShortRead(start.archive.path());
  return LoadWord(start.header + 4);
}
