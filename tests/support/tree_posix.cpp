/*
 * POSIX versions of the tree helpers: a snapshot of the regular files below a root, removal of a
 * tree whatever its permissions, and creation of a file only where its name is free.
 */
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include <stdexcept>

#include "support/scratch_dir.h"

namespace fs = std::filesystem;

std::map<std::string, std::string> SnapshotFiles(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root);
       it != fs::recursive_directory_iterator(); ++it) {
    // Links are skipped, and the iterator does not descend into linked directories by default.
    if (it->is_symlink() || !it->is_regular_file()) continue;
    // A file a test made unreadable is read with its owner's right restored
    // for a moment.
    fs::perms perms = it->status().permissions();
    fs::permissions(it->path(), perms | fs::perms::owner_read);
    files[fs::relative(it->path(), root).generic_u8string()] = ReadBytes(it->path());
    // The file's own permissions are put back, so taking the snapshot leaves them as the test set
    // them.
    fs::permissions(it->path(), perms);
  }
  return files;
}

void RemoveTree(const fs::path& root) {
  std::error_code ignored;
  // Make everything removable again before removing it.
  for (auto it = fs::recursive_directory_iterator(root, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Owner rights are added to a directory before the iterator descends into it, so it can be
    // listed and its entries removed.
    if (!it->is_symlink())
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root, ignored);
}

bool CreateNewFile(const fs::path& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write throws, since false is kept for a name that is already taken.
  bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!whole) throw std::runtime_error("cannot write " + path.string());
  return true;
}
