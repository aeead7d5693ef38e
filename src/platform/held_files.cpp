#include "platform/held_files.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct Held {
  NativeFile file;
  FileIdentity identity;
  bool closing;
};
std::mutex held_mutex;
std::vector<Held> held;
std::atomic<uint64_t> held_version{0};  // counts the changes of `held`

}  // namespace

bool NoteHeld(NativeFile file, const FileIdentity& identity) {
  std::lock_guard<std::mutex> lock(held_mutex);
  for (const Held& other : held)
    if (SameFile(other.identity, identity)) return false;
  held.push_back({file, identity, false});
  held_version.fetch_add(1, std::memory_order_release);
  return true;
}

bool HeldByThisProcess(const FileIdentity& identity) {
  // Asked by every shared read on every reader thread: each thread asks its
  // own copy of the list, taken again only once the list has changed, so
  // that the threads meet at no lock for each file they read.
  thread_local std::vector<Held> copy;
  thread_local uint64_t copied_version = UINT64_MAX;
  if (held_version.load(std::memory_order_acquire) != copied_version) {
    std::lock_guard<std::mutex> lock(held_mutex);
    copy = held;
    copied_version = held_version.load(std::memory_order_relaxed);
  }
  return std::any_of(copy.begin(), copy.end(),
                     [&](const Held& other) { return SameFile(other.identity, identity); });
}

void NoteClosing(NativeFile file) {
  std::lock_guard<std::mutex> lock(held_mutex);
  for (Held& other : held)
    if (other.file == file) other.closing = true;
}

void NoteClosed(NativeFile file) {
  std::lock_guard<std::mutex> lock(held_mutex);
  held.erase(std::remove_if(held.begin(), held.end(),
                            [&](const Held& other) { return other.file == file && other.closing; }),
             held.end());
  held_version.fetch_add(1, std::memory_order_release);
}

