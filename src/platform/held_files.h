#ifndef FSDPACK_PLATFORM_HELD_FILES_H_
#define FSDPACK_PLATFORM_HELD_FILES_H_

// Inside the platform layer: the one list of the files this process holds
// without sharing, from their open to their close, process-wide and safe
// from every thread. A file held twice by one process is not refused on
// every system (POSIX locks, on some file systems), and a hold of the run's
// own is no moment to wait out (Windows).

#include "platform/file.h"
#include "platform/native_io.h"

// False where `identity` is held already.
bool NoteHeld(NativeFile file, const FileIdentity& identity);
bool HeldByThisProcess(const FileIdentity& identity);
// Before `file` is closed, and after: struck off only once closed, so that
// its lock is gone by the time the file may be opened again, and marked
// first, as its number may be another file's by the time it is struck off.
void NoteClosing(NativeFile file);
void NoteClosed(NativeFile file);

#endif  // FSDPACK_PLATFORM_HELD_FILES_H_
