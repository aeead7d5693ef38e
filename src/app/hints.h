#ifndef FSDPACK_APP_HINTS_H_
#define FSDPACK_APP_HINTS_H_

#include <string>
#include <vector>

#include "archive/entry_selection.h"
#include "platform/failure.h"

// Where a run was when it failed, for the advice a person is given.
struct HintContext {
  std::string archive;  // the archive being worked on; empty: none yet
  bool rebuilds = true;  // fsdpack, which writes a new archive
  EntrySelection selection;  // the entries the run is about
};

// What a person at a terminal is told after a failure report, in plain
// words: what went wrong and what to do, one to three lines. It looks at
// the files involved again to tell it (the folder of a name that is not
// there, the table of an archive cut short). Empty where there is nothing
// to add to the report.
std::vector<std::string> FailureHints(const Failure& failure, const HintContext& context);

// The names among `names` closest to `name`: the same but for the case of
// letters, or one or two characters off; at most `count` of them, closest
// first.
std::vector<std::string> CloseNames(const std::string& name, const std::vector<std::string>& names,
                                    size_t count);

#endif  // FSDPACK_APP_HINTS_H_
