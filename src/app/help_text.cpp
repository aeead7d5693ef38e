/*
 * Builds both tools' --help texts by joining fixed fragments, so that the naming rule, --list,
 * --json and the common options read the same in each. The only choice is slash_help, which swaps
 * one line of CommonOptions; everything else is constant.
 */
#include "app/help_text.h"

namespace {

// Ends a sentence begun by the caller ("Replacement files: " or "Entry files: "), hence its
// lower-case start; its examples show entry 10 as 0A and 256 as 100.
const char kNamesRule[] =
    "every \".fsd\" of the archive's path becomes \"_\", the entry's\n"
    "index in two or more upper-case hexadecimal digits and \".msg.z\": entry 10 of\n"
    "data.fsd is data_0A.msg.z beside it, entry 256 is data_100.msg.z.\n";

// Descriptions start after 20 characters and continuation lines are indented by 20 spaces; every
// option fragment keeps this layout so that the joined text lines up.
const char kListOption[] =
    "  -l, --list        show each archive's table and the files under its\n"
    "                    entries' names; write nothing\n";

// "With those" refers to the options printed just before it, so each tool places it after its mode
// options: --list, --dry-run and --check in PackHelp, --list alone in UnpackHelp.
const char kJsonOption[] =
    "  --json            with those, one JSON object per archive and line, and\n"
    "                    nothing else on standard output\n";

// Ends with the sentence about the prompt, so it goes last among the options, just before the
// examples; both help lines are padded to the same width.
std::string CommonOptions(bool slash_help) {
  return std::string(
             "  -v, --verbose     tell what went in on standard error, also into a log\n") +
         (slash_help ? "  -h, --help, /?    show this help and exit\n"
                     : "  -h, --help        show this help and exit\n") +
         "  --version         show the version and exit\n"
         "  --                end of the options: an archive follows, \"-x.fsd\" too\n"
         "\n"
         "Without an archive it asks for one: type or drop paths, then press Enter.\n";
}

}  // namespace

// The leading std::string makes each + a string join, since the fragments alone are char arrays,
// which cannot be added to one another. The exit statuses described match console_flow.cpp's
// constants: 1 for a differing archive, 2 for a usage error or a --check failure.
std::string PackHelp(bool slash_help) {
  return std::string(
             "Usage: fsdpack [OPTION]... ARCHIVE.fsd...\n"
             "Rebuilds each archive with entries replaced by the files beside it that\n"
             "stand for them, and lists the old archive's entries: offset|length.\n"
             "\n"
             "Replacement files: ") +
         kNamesRule +
         "fsdunpack takes every entry out under exactly that name.\n"
         "\n"
         "The new archive: new/ARCHIVE.fsd, in a folder \"new\" that must be in the\n"
         "current folder. For an absolute path (an archive dropped on the program)\n"
         "or one with \"..\", the folder \"new\" beside the archive, made if missing.\n"
         "It takes its name only once it is whole. The archive and the replacement\n"
         "files are only read.\n"
         "\n"
         "Options:\n" +
         kListOption +
         "  -n, --dry-run     go through the rebuild and write nothing: what would go\n"
         "                    in, and the new archive's size\n"
         "  --check           compare new/ARCHIVE.fsd, byte for byte, with a rebuild\n"
         "                    from the files as they are now\n" +
         kJsonOption +
         "  --entries LIST    with --list or --dry-run, only the entries LIST names,\n"
         "                    in the names' hexadecimal: 0A,10-1F\n" +
         CommonOptions(slash_help) +
         "\n"
         "Examples:\n"
         "  fsdpack data.fsd                    rebuild into new/data.fsd\n"
         "  fsdpack --list data.fsd             the table, and which files are there\n"
         "  fsdpack -n data.fsd                 what a rebuild would put in\n"
         "  fsdpack --check data.fsd            whether new/data.fsd is today's rebuild\n"
         "  fsdpack --list --json data.fsd      the table, for a program\n"
         "  fsdpack -l --entries 0A,10-1F data.fsd\n"
         "\n"
         "Exit status: 0 when every archive was rebuilt (or listed, or matched); 1\n"
         "after a failure, which is reported on standard error and ends the run, or\n"
         "where --check finds an archive that differs or is missing (then 2 after a\n"
         "failure); 2 for an unknown option.\n"
         "Manual: man fsdpack, or README.md.\n";
}

// Here --entries is tied to no mode, as ParseArguments restricts it only for the rebuilding tool;
// --json follows --list directly because fsdunpack has no other mode.
std::string UnpackHelp(bool slash_help) {
  return std::string(
             "Usage: fsdunpack [OPTION]... ARCHIVE.fsd...\n"
             "Takes every entry of each archive out into the file beside it that fsdpack\n"
             "reads it back from: extract, edit, rebuild is a round trip.\n"
             "\n"
             "Entry files: ") +
         kNamesRule +
         "The path needs a lower-case \".fsd\" to form them. A file that is there\n"
         "already is kept, never written over; each archive ends with the count of\n"
         "files written and kept. The archive is only read.\n"
         "\n"
         "Options:\n" +
         kListOption + kJsonOption +
         "  --entries LIST    take out (or list) only the entries LIST names, in the\n"
         "                    names' hexadecimal: 0A,10-1F\n" +
         CommonOptions(slash_help) +
         "\n"
         "Examples:\n"
         "  fsdunpack data.fsd                      every entry, beside the archive\n"
         "  fsdunpack --entries 0A,10-1F data.fsd   only entry 0A and 10 to 1F\n"
         "  fsdunpack --list --json data.fsd        the table, for a program\n"
         "\n"
         "Exit status: 0 when every archive was taken out (or listed); 1 after a\n"
         "failure, which is reported on standard error and ends the run; 2 for an\n"
         "unknown option.\n"
         "Manual: man fsdunpack, or README.md.\n";
}
