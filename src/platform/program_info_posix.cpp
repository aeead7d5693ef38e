/*
 * Reports facts about the running POSIX process: the executable's file name from /proc/self/exe
 * where built in, else from the argv[0] noted earlier or program_invocation_name; the soft
 * RLIMIT_AS limit; the process id; and a code address's offset within its loaded object.
 */
#include "platform/program_info.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace {

// Process-wide: the name the program was started by, where the system
// cannot tell its own.
std::string started_as;

}  // namespace

void NoteProgramPath(const char* argv0) {
  if (argv0 != nullptr) started_as = argv0;
}

std::string ProgramFileName() {
  std::string path = started_as;
#if FSDPACK_HAVE_PROC_SELF
  std::vector<char> buffer(4096);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // A length equal to the buffer size may be truncated, so such a link is ignored and the noted
  // name kept.
  if (length > 0 && static_cast<size_t>(length) < buffer.size())
    path.assign(buffer.data(), static_cast<size_t>(length));
#endif
#if FSDPACK_HAVE_PROGRAM_INVOCATION_NAME
  if (path.empty()) path = program_invocation_name;
#endif
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole name is returned;
  // "/usr/bin/x" gives "x".
  return path.substr(path.rfind('/') + 1);
}

uint64_t AddressSpaceLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return static_cast<uint64_t>(limit.rlim_cur);
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

uint32_t ImageRelativeAddress(const void* code) {
  Dl_info info;
  if (code == nullptr || dladdr(code, &info) == 0 || info.dli_fbase == nullptr)
    return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code) -
                               reinterpret_cast<uintptr_t>(info.dli_fbase));
}
