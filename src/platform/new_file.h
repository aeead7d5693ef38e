#ifndef FSDPACK_PLATFORM_NEW_FILE_H_
#define FSDPACK_PLATFORM_NEW_FILE_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/file.h"

// A file that appears under its name complete or not at all. It is written
// unnamed (or under a temporary name) in the directory of its name, and only
// a commit gives it the name. Dropped without a commit, or the process ended
// by a signal, nothing of it remains (where the system cannot make unnamed
// files, SIGKILL leaves the temporary name).
class NewFile {
 public:
  // A file on its way to `path`. A temporary name, where one is needed,
  // starts with `temporary_prefix` (".fsdunpack-") and ends in ".tmp".
  // EFCreateError naming `path` when the file cannot be made.
  NewFile(const std::string& path, const std::string& temporary_prefix);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // The file, open for reading and writing at places of the writer's.
  const File& file() const { return file_; }

  // All of `data` after what Write() wrote before, or EWriteError "Stream
  // write error".
  void Write(const void* data, size_t count);

  // Gives the file its name only if nothing has that name by then: an
  // existing file, directory or link is never replaced. True when the file
  // now has its name; false when something else took the name first, and
  // the file is gone. EFCreateError when naming fails otherwise, EWriteError
  // when the last of the data cannot be written.
  bool Commit();

  // Gives the file its name in one step, replacing what had it: a file, or
  // a link, which is never written through, so what a link led to stays as
  // it was. Where the name is held by another program a moment (Windows),
  // that is waited out. EFCreateError naming the path when naming fails
  // (a directory has the name, say); the name is then as it was.
  void CommitReplacing();

 private:
  void Discard();

  std::string path_;
  std::string temporary_prefix_;
  std::string temporary_;  // the name it is written under; empty: unnamed
  File file_;
  uint64_t written_ = 0;  // by Write()
  [[maybe_unused]] int way_ = 0;  // how it gets its name, where there are several ways
  // Where the temporary name is kept to be removed on a signal (POSIX).
  [[maybe_unused]] size_t signal_slot_ = 0;
};

// For the systems' implementations: a name in `directory` (as
// DirectoryPartLength cuts it) for a file on its way to its name, another
// at each call, from every thread: `prefix`, the process, a count, ".tmp".
// The prefix starts with a dot: never a name that the tools read.
std::string TemporaryNameIn(const std::string& directory, const std::string& prefix);

// Makes new files take the way that file systems without unnamed files
// (POSIX), or without hard links (Windows), take, which tests exercise
// through this.
void UseTemporaryNamesForNewFiles(bool always);

#endif  // FSDPACK_PLATFORM_NEW_FILE_H_
