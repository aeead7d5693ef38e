#ifndef FSDPACK_ARCHIVE_PASS_START_H_
#define FSDPACK_ARCHIVE_PASS_START_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "archive/replacement_lookup.h"
#include "archive/strategy.h"
#include "platform/file.h"

// Which pass starts: fsdpack's rebuild writes a new archive and reads the
// replacement files; fsdunpack's extraction writes the replacement names; a
// listing only reads the archive and looks at the names.
enum class PassKind { kRebuild, kExtract, kList };

// What every pass starts from: the archive open, its header read, its
// replacement names found, and every refusal that needs no more made.
struct PassStart {
  File archive;
  // The first 8 bytes of the archive, EntryCount and HeaderWord, as far as
  // it has them.
  unsigned char header[8] = {};
  size_t header_bytes = 0;
  // The entries whose slots the archive's size leaves room for: those whose
  // replacement names the run may read or write, before the table is read.
  uint32_t backed = 0;
  ReplacementLookup lookup;
  // A rebuild: what the new archive's name reaches now.
  NameFacts new_archive;
};

// Starts a pass on the archive at Path, in this order: standard output and
// error refused where they lead into the archive (and for a rebuild, into
// its new archive), asked by name; the archive opened (EFOpenError), and
// refused again by the open file; for an extraction, refused where its path
// has no lower-case ".fsd" to form names from (EFCreateError); its header
// read; its replacement names looked up and refused too. The lookup is
// whole when it is made: it lists the folder where it pays, and for a
// rebuild also where a file under the new archive's name must be told from
// every replacement file.
PassStart StartPass(const std::string& Path, PassKind kind, const Strategy& strategy);

// EntryCount, and HeaderWord, or EReadError where the archive is too short
// to hold them.
uint32_t EntryCountOf(const PassStart& start);
uint32_t HeaderWordOf(const PassStart& start);

#endif  // FSDPACK_ARCHIVE_PASS_START_H_
