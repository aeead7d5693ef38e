#ifndef FSDPACK_PLATFORM_PROGRAM_INFO_H_
#define FSDPACK_PLATFORM_PROGRAM_INFO_H_

#include <stdint.h>

#include <string>

// The executable's own file name, without its directory.
std::string ProgramFileName();
// The path the program was started by (argv[0]), for ProgramFileName where
// the system cannot tell it otherwise; call first.
void NoteProgramPath(const char* argv0);

// The address space this process may take at most (ulimit -v); UINT64_MAX
// where nothing limits it.
uint64_t AddressSpaceLimit();

// This process's id, as the system numbers processes.
unsigned long ProcessId();

// `code` as an offset from the start of the executable image that holds it,
// as tools like addr2line take it; 0 when it cannot be had.
uint32_t ImageRelativeAddress(const void* code);

#endif  // FSDPACK_PLATFORM_PROGRAM_INFO_H_
