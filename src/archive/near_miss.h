#ifndef FSDPACK_ARCHIVE_NEAR_MISS_H_
#define FSDPACK_ARCHIVE_NEAR_MISS_H_

#include <stdint.h>

#include <set>
#include <string>
#include <vector>


// A file beside the archive that looks meant as a replacement file but did
// not go in.
struct NearMiss {
  std::string name;   // as it is in the folder
  std::string meant;  // the name that would go in; empty when it is that name
  // Why even that name would not: its entry has no data, or is not in the
  // table. Empty when the name alone is wrong.
  std::string entry_note;
  bool meant_went_in = false;  // that name's own file went in
};

// The near misses among `names`, the files of the archive's folder: an index
// with too few or too many digits or in lower case (data_3.msg.z), another
// case of the suffix (data_03.MSG.Z) or of the archive's name, the archive's
// name kept whole (data.fsd_03.msg.z), or the right name of an entry that
// has no data or is not in the table. `Path` is the archive's path as typed,
// `with_data` tells by index which slots of the table have data (as
// SlotsWithData), `used` the indexes whose replacement file went in.
// Only an archive whose name has one ".fsd", and no folder of its path (the
// replacement files would lie in other folders), is looked at; in the order
// of `names`.
std::vector<NearMiss> FindNearMisses(const std::string& Path, const std::vector<std::string>& names,
                                     const std::vector<bool>& with_data,
                                     const std::set<uint32_t>& used);

#endif  // FSDPACK_ARCHIVE_NEAR_MISS_H_
