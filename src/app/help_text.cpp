#include "app/help_text.h"

namespace {

const char kNamesRule[] =
    "every \".fsd\" of the archive's path becomes \"_\", the entry's\n"
    "index in two or more upper-case hexadecimal digits and \".msg.z\": entry 10 of\n"
    "data.fsd is data_0A.msg.z beside it, entry 256 is data_100.msg.z.\n";

std::string Options(bool slash_help) {
  return std::string("Options:\n") +
         (slash_help ? "  -h, --help, /?  show this help and exit\n"
                     : "  -h, --help      show this help and exit\n") +
         "  --version       show the version and exit\n"
         "  --              end of the options: what follows is an archive, \"-h\" too\n"
         "\n"
         "Without an archive it asks for one: type or drop paths, then press Enter.\n";
}

}  // namespace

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
         "The archive and the replacement files are only read.\n"
         "\n" +
         Options(slash_help) +
         "\n"
         "Exit status: 0 when every archive was rebuilt; 1 after a failure, which is\n"
         "reported on standard error and ends the run.\n"
         "Manual: man fsdpack, or README.md.\n";
}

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
         "\n" +
         Options(slash_help) +
         "\n"
         "Exit status: 0 when every archive was taken out; 1 after a failure, which\n"
         "is reported on standard error and ends the run.\n"
         "Manual: man fsdunpack, or README.md.\n";
}
