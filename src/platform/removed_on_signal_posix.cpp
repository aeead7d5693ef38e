#include "platform/removed_on_signal_posix.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Process-wide. A handler runs on one thread while the others go on, adding,
// making and dropping names: each name lives in a slot as a pointer of its
// own, and is freed only where no handler can be reading it. Every step
// below is a sequentially consistent atomic, so that all threads see them in
// one order:
// - a handler says it has begun, waits for the names being made, then reads
//   the slots and removes what it finds;
// - a name is made only after it is added and counted as being made, and
//   not at all once a handler has begun;
// - a name is dropped by clearing its slot, and freed only where no handler
//   has begun by then (else it is left to the process's end, at hand).
std::atomic<char*> names[kRemovedOnSignalCapacity];
std::atomic<bool> handling{false};
std::atomic<int> being_made{0};
thread_local bool making_here = false;  // this thread is inside a making
std::once_flag handlers_installed;

// A moment's wait for the names being made on other threads; a thread that
// does not come back in time cannot be helped.
void AwaitNamesBeingMade() {
  int own = making_here ? 1 : 0;
  struct timespec pause = {0, 1000000};
  for (int waited = 0; waited < 1000 && being_made.load() > own; ++waited)
    nanosleep(&pause, nullptr);
}

void RemoveAndEnd(int signal) {
  handling.store(true);
  AwaitNamesBeingMade();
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

size_t AddName(const std::string& name) {
  char* copy = strdup(name.c_str());
  if (copy == nullptr) return kRemovedOnSignalCapacity;
  for (size_t slot = 0; slot < kRemovedOnSignalCapacity; ++slot) {
    char* empty = nullptr;
    if (names[slot].compare_exchange_strong(empty, copy)) return slot;
  }
  free(copy);
  return kRemovedOnSignalCapacity;
}

}  // namespace

MakingTemporaryName::MakingTemporaryName(const std::string& name) {
  std::call_once(handlers_installed, InstallHandlers);
  being_made.fetch_add(1);
  if (handling.load()) {
    // The process is ending: nothing more is made.
    being_made.fetch_sub(1);
    for (;;) pause();
  }
  making_here = true;
  slot_ = AddName(name);
}

MakingTemporaryName::~MakingTemporaryName() {
  making_here = false;
  being_made.fetch_sub(1);
}

void StopRemovingOnSignal(size_t slot) {
  if (slot >= kRemovedOnSignalCapacity) return;
  char* name = names[slot].exchange(nullptr);
  if (!handling.load()) free(name);
}
