/*
 * Lists directories and makes them through POSIX calls, and cuts a path at its last slash; a path
 * with no slash has a directory part of 0.
 */
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include "platform/directory.h"

namespace {

// The kind of an entry, where the listing tells it (not every system's does).
bool MayBeLink(const struct dirent& entry) {
#ifdef DT_UNKNOWN
  // An entry of unknown kind counts as a possible link, since the listing cannot rule one out.
  return entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
#else
  (void)entry;
  return true;
#endif
}

}  // namespace

size_t DirectoryPartLength(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

bool ListDirectory(const std::string& directory_part,
                   const std::function<void(const std::string& name, bool may_be_link)>& visit) {
  DIR* directory = opendir(directory_part.empty() ? "." : directory_part.c_str());
  if (directory == nullptr) return false;
  // readdir returns null both at the end and on a failure, so errno is cleared first and checked
  // after the loop to tell the two apart.
  errno = 0;
  while (const struct dirent* entry = readdir(directory))
    visit(entry->d_name, MayBeLink(*entry));
  bool complete = errno == 0;
  closedir(directory);
  return complete;
}

int MakeDirectory(const std::string& path) {
  // EEXIST counts as made, whatever the existing thing is.
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
  return errno;
}
