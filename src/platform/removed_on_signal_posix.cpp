#include "platform/removed_on_signal_posix.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};


// Process-wide. A handler may run on any thread, at any moment, while other
// threads add and drop names: each name lives in a slot as a pointer of its
// own, and is freed only where no handler can be reading it. A name is
// dropped by clearing its slot and then asking whether a handler has begun;
// a handler says it has begun and then reads the slots. With both in one
// order for every thread, either the handler finds the slot cleared, or the
// name is left to the process's end, which is then at hand.
std::atomic<char*> names[kRemovedOnSignalCapacity];
std::atomic<bool> handling{false};
std::once_flag handlers_installed;

void RemoveAndEnd(int signal) {
  handling.store(true);
  for (std::atomic<char*>& slot : names)
    if (char* name = slot.load()) unlink(name);
  // SA_RESETHAND made this the default action again, and SA_NODEFER lets it
  // come at once: the process ends as the signal meant it to.
  raise(signal);
}

void InstallHandlers() {
  for (int signal : kSignals) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction removing = {};
    removing.sa_handler = RemoveAndEnd;
    removing.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&removing.sa_mask);
    sigaction(signal, &removing, nullptr);
  }
}

}  // namespace

size_t RemoveOnSignal(const std::string& name) {
  std::call_once(handlers_installed, InstallHandlers);
  char* copy = strdup(name.c_str());
  if (copy == nullptr) return kRemovedOnSignalCapacity;
  for (size_t slot = 0; slot < kRemovedOnSignalCapacity; ++slot) {
    char* empty = nullptr;
    if (names[slot].compare_exchange_strong(empty, copy)) return slot;
  }
  free(copy);
  return kRemovedOnSignalCapacity;
}

void StopRemovingOnSignal(size_t slot) {
  if (slot >= kRemovedOnSignalCapacity) return;
  char* name = names[slot].exchange(nullptr);
  if (!handling.load()) free(name);
}
