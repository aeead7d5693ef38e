#ifndef FSDPACK_ARCHIVE_REFUSALS_H_
#define FSDPACK_ARCHIVE_REFUSALS_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/file.h"

struct ReplacementLookup;

// What a run refuses before it does anything: output that would go into a
// file the run reads or writes, and a new archive whose name reaches a file
// the run reads. Each fails with EFCreateError naming the file refused.

// Standard output and standard error never write into a file the run reads
// or writes: the shell opens a redirection's file ("> new/data.fsd",
// ">> data.fsd", "> data_00.msg.z") before the run starts. Where one does
// write into `file`, it is cut off from it (DisconnectConsoleFrom), so that
// nothing more of the run's goes there, the failure report included, and
// the run fails naming `name`: the system's text for a busy file.
void RefuseConsoleInto(const FileIdentity& file, const std::string& name);

// The same for the replacement names of entries 0 .. count - 1 (the files
// fsdpack reads, the names fsdunpack writes); the report names the first.
// Costs a test per name only where standard output or standard error writes
// into a file at all.
void RefuseConsoleIntoReplacements(const ReplacementLookup& lookup, uint32_t count);

// Every refusal above, for every archive of a run, before anything of the
// run goes to standard output or error, where the earlier archives' output
// would otherwise reach a later archive's file: each archive, its new
// archive where the run `rebuilds`, and the replacement names of the
// entries its size can back. An archive that cannot be read now is left to
// its own pass, which reports that.
void RefuseConsoleIntoRun(const std::vector<std::string>& paths, bool rebuilds);

// Whether the file that has the new archive's name (as `facts` tell of it)
// may be one the run reads under another name: only where it has another
// name, or data. One that has neither loses nothing, whatever reaches it.
bool NewArchiveNameMayReachInputs(const NameFacts& facts);

// The new archive takes the name `new_path` in place of what has it, but
// never of a file the run reads: the old archive (`old`), or the replacement
// file of one of entries 0 .. count - 1 under another name (a link either
// way); that fails as a held file does. `facts`: what the name reaches, and
// `lookup` listed where NewArchiveNameMayReachInputs(facts). Nor where
// opening what has the name for writing would fail (a directory, a file
// that may not be written, one another program holds), with the system's
// reason: so that such a run fails where it always did, before anything is
// written.
void RefuseNewArchiveName(const std::string& new_path, const NameFacts& facts,
                          const FileIdentity& old, const ReplacementLookup& lookup,
                          uint32_t count);

#endif  // FSDPACK_ARCHIVE_REFUSALS_H_
