#ifndef FSDPACK_APP_COMMAND_OPTIONS_H_
#define FSDPACK_APP_COMMAND_OPTIONS_H_

#include <string>
#include <vector>

// What a command line asks of a tool.
struct ToolRequest {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  // What a run does with each archive.
  enum class Mode {
    kRun,     // the tool's own work: rebuild, or take the entries out
    kList,    // --list: show the table and the files, write nothing
    kDryRun,  // --dry-run (fsdpack): go through the rebuild, write nothing
    kCheck,   // --check (fsdpack): compare the new archive with a rebuild
  };
  Action action = Action::kRun;
  Mode mode = Mode::kRun;
  bool json = false;     // --json: one JSON object per archive
  bool verbose = false;  // --verbose: the person's summary to standard error
  bool has_entries = false;
  std::string entries;  // --entries: the list as given
  // A usage error: what is wrong, in a few words ("unknown option '-q'").
  std::string wrong;
  // The archives to work on, in the order given.
  std::vector<std::string> paths;
};

// Which options a tool takes beside those both take.
struct AcceptedOptions {
  bool slash_help;  // "/?" too, as the system's own programs take it
  bool rebuilds;    // fsdpack: --dry-run and --check
};

// Reads the options anywhere before "--": "--help" and "-h", "--version"
// (the first of these decides, and no archive is read), "--list" and "-l",
// "--json", "--entries LIST" (or "--entries=LIST"), "--verbose" and "-v",
// and for fsdpack "--dry-run" and "-n" and "--check". Every other argument
// that begins with "-" is a usage error, as is a combination that does not
// go together; after "--" every argument is an archive, "-x.fsd" too.
ToolRequest ParseArguments(const std::vector<std::string>& arguments,
                           const AcceptedOptions& accepted);

#endif  // FSDPACK_APP_COMMAND_OPTIONS_H_
