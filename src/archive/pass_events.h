#ifndef FSDPACK_ARCHIVE_PASS_EVENTS_H_
#define FSDPACK_ARCHIVE_PASS_EVENTS_H_

#include <stdint.h>

#include <string>

#include "archive/table.h"

// What a pass tells whoever watches it for a person: how far it is, what
// went in, what was kept. Every call comes from the pass's own thread, in
// order, but for Advance, which a pass's workers call too (without entries,
// for the pieces of a long one); nothing the pass does depends on them.
// Each does nothing here.
class PassEvents {
 public:
  virtual ~PassEvents() = default;
  // The table as read (in offset order, lengths known), and the bytes of
  // data the pass is to move. It may come again, where a pass starts its
  // placement over: what was told since the first is void.
  virtual void Begin(const TMas& items, uint64_t bytes) {
    (void)items;
    (void)bytes;
  }
  // `entries` more entries done, `bytes` more moved for them.
  virtual void Advance(uint64_t entries, uint64_t bytes) {
    (void)entries;
    (void)bytes;
  }
  // fsdpack: the entry's data came from its replacement file. Its name is
  // not passed: made for every entry replaced, it cost more than the rest of
  // the event, and one who shows names shows a few.
  virtual void Replaced(uint32_t index, uint64_t size, uint64_t old_length) {
    (void)index;
    (void)size;
    (void)old_length;
  }
  // fsdunpack: `name` was there already and is kept.
  virtual void Kept(const std::string& name) { (void)name; }
  // The pass is through its work: what it showed meanwhile may go.
  virtual void End() {}
};

#endif  // FSDPACK_ARCHIVE_PASS_EVENTS_H_
