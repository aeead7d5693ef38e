#include "platform/new_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/file_native.h"
#include "platform/long_path_posix.h"
#include "platform/removed_on_signal_posix.h"

namespace {

// Process-wide, and reached from several threads: set once a file system
// refuses unnamed files, so that a run asks once. Where the system has no
// unnamed files at all, every new file takes a temporary name.
#if FSDPACK_HAVE_O_TMPFILE
constexpr bool kUnnamedFiles = true;
#else
constexpr bool kUnnamedFiles = false;
#endif
std::atomic<bool> temporary_names{!kUnnamedFiles};

#if FSDPACK_HAVE_O_TMPFILE

// A file without a name in `directory` (as DirectoryPartLength cuts it).
int OpenUnnamed(const std::string& directory) {
  return AtAnyLength(directory + ".", [](int at, const char* name) {
    return openat(at, name, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  });
}

// Process-wide: how an unnamed file gets its name. linkat with
// AT_EMPTY_PATH needs a privilege on older kernels; the /proc path of the
// descriptor works without one. Found out by the first file of a run.
enum class LinkWay { kUntried, kEmptyPath, kProcPath };
std::atomic<LinkWay> link_way{LinkWay::kUntried};

int LinkUnnamed(int fd, const std::string& path) {
  auto link_by = [&](LinkWay way) {
    return AtAnyLength(path, [&](int directory, const char* name) {
      if (way == LinkWay::kEmptyPath) return linkat(fd, "", directory, name, AT_EMPTY_PATH);
      std::string proc = "/proc/self/fd/" + std::to_string(fd);
      return linkat(AT_FDCWD, proc.c_str(), directory, name, AT_SYMLINK_FOLLOW);
    });
  };
  if (link_way != LinkWay::kUntried) return link_by(link_way) == 0 ? 0 : errno;
  for (LinkWay way : {LinkWay::kEmptyPath, LinkWay::kProcPath}) {
    if (link_by(way) == 0) {
      link_way = way;
      return 0;
    }
    // Refused for want of the privilege or of /proc: ENOENT either way.
    if (errno != ENOENT) return errno;
  }
  return ENOENT;
}

#else

int OpenUnnamed(const std::string&) {
  errno = EOPNOTSUPP;
  return -1;
}

int LinkUnnamed(int, const std::string&) { return EOPNOTSUPP; }

#endif  // FSDPACK_HAVE_O_TMPFILE

// Gives the temporary file its name unless the name is taken. Where the
// file system has no hard links, a rename that refuses to replace does it.
int LinkTemporary(const std::string& temporary, const std::string& path, bool* moved) {
  *moved = false;
  if (AtAnyLengthInOneDirectory(temporary, path, [](int at, const char* from, const char* to) {
        return linkat(at, from, at, to, 0);
      }) == 0)
    return 0;
#if FSDPACK_HAVE_RENAMEAT2
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  if (AtAnyLengthInOneDirectory(temporary, path, [](int at, const char* from, const char* to) {
        return renameat2(at, from, at, to, RENAME_NOREPLACE);
      }) != 0)
    return errno;
  *moved = true;
  return 0;
#else
  // No rename that refuses to replace: such a file system makes no files.
  return errno;
#endif
}

int Rename(const std::string& from, const std::string& to) {
  return AtAnyLengthInOneDirectory(from, to, [](int at, const char* from_name, const char* name) {
           return renameat(at, from_name, at, name);
         }) == 0
             ? 0
             : errno;
}

// Closes the file once it is written: EWriteError where the last of its
// data fails to reach it then (a network file system tells it so).
void CloseWritten(File* file) {
  std::string path = file->path();
  if (close(static_cast<int>(file->Release())) != 0) RaiseWriteError(path, errno);
}

void Unlink(const std::string& path) {
  AtAnyLength(path, [](int directory, const char* name) { return unlinkat(directory, name, 0); });
}

}  // namespace

void UseTemporaryNamesForNewFiles(bool always) {
  temporary_names = always || !kUnnamedFiles;
}

NewFile::NewFile(const std::string& path, const std::string& temporary_prefix)
    : path_(path), temporary_prefix_(temporary_prefix) {
  std::string directory = path.substr(0, DirectoryPartLength(path));
  if (!temporary_names) {
    int fd = OpenUnnamed(directory);
    if (fd >= 0) {
      file_ = File(fd, path, 0, false);
      return;
    }
    // EISDIR: a kernel that does not know O_TMPFILE.
    if (errno != EOPNOTSUPP && errno != EISDIR)
      RaiseFileError(ErrorKind::EFCreateError, path, errno);
    temporary_names = true;
  }
  for (;;) {
    temporary_ = TemporaryNameIn(directory, temporary_prefix);
    int fd, error;
    {
      MakingTemporaryName making(temporary_);
      signal_slot_ = making.slot();
      fd = AtAnyLength(temporary_, [](int directory, const char* name) {
        return openat(directory, name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
      });
      error = errno;
    }
    if (fd >= 0) {
      file_ = File(fd, path, 0, false);
      return;
    }
    StopRemovingOnSignal(signal_slot_);
    if (error != EEXIST) {
      temporary_.clear();
      RaiseFileError(ErrorKind::EFCreateError, path, error);
    }
  }
}

NewFile::~NewFile() { Discard(); }

void NewFile::Discard() {
  file_.Close();
  if (!temporary_.empty()) {
    Unlink(temporary_);
    StopRemovingOnSignal(signal_slot_);
  }
  temporary_.clear();
}

void NewFile::Write(const void* data, size_t count) {
  file_.WriteAt(written_, data, count);
  written_ += count;
}


bool NewFile::Commit() {
  int error = 0;
  bool moved = false;
  if (temporary_.empty()) {
    error = LinkUnnamed(static_cast<int>(file_.native()), path_);
  } else {
    // Closed first: the data is all written once the name appears.
    CloseWritten(&file_);
    error = LinkTemporary(temporary_, path_, &moved);
    if (moved) {
      StopRemovingOnSignal(signal_slot_);
      temporary_.clear();
    }
  }
  Discard();
  if (error == EEXIST) return false;
  if (error != 0) RaiseFileError(ErrorKind::EFCreateError, path_, error);
  return true;
}

void NewFile::CommitReplacing() {
  // No call links a file over a name: an unnamed file is linked to a
  // temporary name first, and that name renamed over the path, which
  // replaces in one step whatever has it, a link included.
  int error = 0;
  if (temporary_.empty()) {
    std::string directory = path_.substr(0, DirectoryPartLength(path_));
    do {
      temporary_ = TemporaryNameIn(directory, temporary_prefix_);
      {
        MakingTemporaryName making(temporary_);
        signal_slot_ = making.slot();
        error = LinkUnnamed(static_cast<int>(file_.native()), temporary_);
      }
      if (error != 0) StopRemovingOnSignal(signal_slot_);
    } while (error == EEXIST);
    if (error != 0) {
      temporary_.clear();
      Discard();
      RaiseFileError(ErrorKind::EFCreateError, path_, error);
    }
  }
  CloseWritten(&file_);
  error = Rename(temporary_, path_);
  if (error == 0) {
    StopRemovingOnSignal(signal_slot_);
    temporary_.clear();
  }
  Discard();
  if (error != 0) RaiseFileError(ErrorKind::EFCreateError, path_, error);
}
