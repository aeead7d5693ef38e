#ifndef FSDPACK_APP_REPORTS_H_
#define FSDPACK_APP_REPORTS_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "archive/entry_selection.h"
#include "archive/inspect.h"
#include "archive/near_miss.h"
#include "archive/pass_events.h"
#include "archive/rebuild.h"

// What --list, --dry-run and --check print on standard output for each
// archive: lines for a person (and a script that reads them), or with
// --json one JSON object on one line, for a program.

// The table of the archive at `path` and the files under its entries'
// replacement names, in index order, the entries `selection` names.
void WriteListing(const std::string& path, const ArchiveTable& table,
                  const EntrySelection& selection, bool json);

// What a dry run hears of the rebuild: the entries that would be replaced.
struct DryRunRecord : public PassEvents {
  void Begin(const TMas& items, uint64_t bytes) override;
  void Replaced(uint32_t index, uint64_t size, uint64_t old_length) override;

  uint64_t entries_with_data = 0;
  std::vector<bool> with_data;  // by index
  // By index: the size of the replacement file that went in; -1: none.
  std::vector<int64_t> replaced;
};

// What a dry run of the archive at `path` would do: the entries replaced
// (those `selection` names), the new archive's path and size, how many of
// the entries with data, and the near misses among `folder_names`.
void WriteDryRun(const std::string& path, const RebuildResult& result,
                 const DryRunRecord& record, const EntrySelection& selection,
                 const std::vector<NearMiss>& misses, bool json);

// Whether the new archive of the archive at `path` is what a rebuild gives:
// it matches, where it first differs, or that it is missing.
void WriteCheck(const std::string& path, const RebuildResult& result, bool json);

// The line that ends an archive's JSON object where its pass failed: what
// is known, and the failure.
void WriteJsonFailure(const std::string& path, const std::string& kind,
                      const std::string& message);

#endif  // FSDPACK_APP_REPORTS_H_
