/*
 * Runs one tool end to end and checks every byte it leaves behind. CheckCase builds a scratch
 * directory from a Case, snapshots it, holds the listed files open, runs the tool with "{dir}"
 * placeholders filled in, then compares standard output, the masked failure report, the exit
 * status and the directory's files. The other helpers build expected text: listings, reports and
 * "Cannot open/create" messages that keep "{dir}" for ExpandDir to fill in at run time.
 */
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>

#include "app/banner.h"
#include "app/unscramble.h"
#include "archive/hex.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

// Only the first character of kPathSeparator is used, so "/" is swapped one for one and the length
// never changes.
std::string NativePath(std::string path) {
  for (char& c : path)
    if (c == '/') c = kPathSeparator[0];
  return path;
}

// The search resumes at at + to.size(), after the inserted text, so a `to` that contains `from` is
// not replaced again and the loop ends. For example, "{dir}" becomes "/tmp/{dir}" once, not
// forever.
std::string ReplaceEvery(std::string text, const std::string& from,
                         const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The run's directory in a case's text: "{dir}" whole, and on Windows
// "{drive}" its drive ("C:") and "{rooted}" the rest ("\\users\\..."); "{/}" is
// the separator the tools put between names they join themselves.
std::string ExpandDir(const std::string& text, const std::string& dir) {
  // A drive is recognised only by a ':' as the second character. For a directory such as "/tmp/x",
  // "{drive}" becomes empty and "{rooted}" becomes the whole path.
  bool has_drive = dir.size() >= 2 && dir[1] == ':';
  std::string expanded = ReplaceEvery(text, "{dir}", dir);
  expanded = ReplaceEvery(expanded, "{drive}", has_drive ? dir.substr(0, 2) : "");
  expanded = ReplaceEvery(expanded, "{rooted}", has_drive ? dir.substr(2) : dir);
  return ReplaceEvery(expanded, "{/}", kPathSeparator);
}

// Keeps the module name through $1 and replaces only the first address's eight hex digits, so " in
// module fsdpack at 0040A1B2." becomes " in module fsdpack at ########.", which is what Report
// writes.
std::string MaskAddress(const std::string& report) {
  static const std::regex address("( in module [^ ]+ at )[0-9A-F]{8}\\.");
  return std::regex_replace(report, address, "$1########.",
                            std::regex_constants::format_first_only);
}

// Names what differs between two sets of files, briefly enough to read.
std::string DescribeDifferences(const std::map<std::string, std::string>& expected,
                                const std::map<std::string, std::string>& actual) {
  // Lists missing and differing expected files first, then unexpected ones; an empty result means
  // the two maps are equal, which CheckCase requires. The index is the length of the common
  // prefix: "abc" against "abd" gives 2.
  std::string report;
  for (const auto& [path, bytes] : expected) {
    auto found = actual.find(path);
    if (found == actual.end()) {
      report += "missing: " + path + "\n";
    } else if (found->second != bytes) {
      size_t at = 0;
      while (at < bytes.size() && at < found->second.size() &&
             bytes[at] == found->second[at])
        ++at;
      report += "differs: " + path + " (" + std::to_string(found->second.size()) +
                " bytes, expected " + std::to_string(bytes.size()) +
                "; first difference at " + std::to_string(at) + ")\n";
    }
  }
  for (const auto& [path, bytes] : actual)
    if (expected.count(path) == 0) report += "unexpected: " + path + "\n";
  return report;
}

}  // namespace

std::string ToolPath(Tool tool) {
  return tool == Tool::kFsdpack ? FSDPACK_EXECUTABLE : FSDUNPACK_EXECUTABLE;
}

// Both banners end in CR LF; CheckCase puts this line before the case's expected output unless
// no_banner is set.
std::string BannerLine(Tool tool) {
  return (tool == Tool::kFsdpack ? Unscramble(kBannerKey, StoredBanner())
                                 : std::string(kUnpackBanner)) +
         "\r\n";
}

// Each pair becomes two 8-digit hex fields: {0x18, 8} gives "00000018|00000008\r\n".
std::string Listing(const std::vector<std::pair<uint32_t, uint32_t>>& lines) {
  std::string text;
  for (const auto& [offset, length] : lines)
    text += FormatHex(offset, 8) + "|" + FormatHex(length, 8) + "\r\n";
  return text;
}

// The address is always "########" to match MaskAddress. The message gets a closing "." and is
// followed by a blank line.
std::string Report(const std::string& kind, const std::string& message, Tool tool) {
  std::string module = tool == Tool::kFsdpack ? "fsdpack" : "fsdunpack";
  return "Exception " + kind + " in module " + module + kExecutableSuffix +
         " at ########.\r\n" + message + ".\r\n\r\n";
}

// "{dir}" is left for ExpandDir, and the relative path is made native: "new/a.fsd" gives "Cannot
// open file \"{dir}/new/a.fsd\". " and then the error's text.
std::string CannotOpen(const std::string& path, SystemError error) {
  return "Cannot open file \"{dir}" + NativePath("/" + path) + "\". " + TextOf(error);
}

std::string CannotCreate(const std::string& path, SystemError error) {
  return "Cannot create file \"{dir}" + NativePath("/" + path) + "\". " +
         TextOf(error);
}

void CheckCase(const Case& c) {
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  for (const TestFile& file : c.files) WriteBytes(dir / file.path, file.bytes);
  // "new" is made before setup runs, so setup can put files or links inside it.
  if (!c.no_new_dir) fs::create_directories(dir / "new");
  if (c.setup) c.setup(dir);
  // The snapshot is taken after setup and before the run, so only what the tool itself changes can
  // show up as a difference.
  std::map<std::string, std::string> before = SnapshotFiles(dir.path());

  std::vector<std::unique_ptr<FileHold>> holds;
  for (const std::string& path : c.held) holds.push_back(std::make_unique<FileHold>(dir / path));
  for (const std::string& path : c.held_shared)
    holds.push_back(std::make_unique<FileHold>(dir / path, true));
  std::string dir_text = dir.path().u8string();
  std::vector<std::string> arguments = c.arguments;
  // Arguments and standard input are expanded here; expected output and error are expanded only
  // when compared.
  for (std::string& argument : arguments) argument = ExpandDir(argument, dir_text);
  RunOptions options = c.options;
  options.input = ExpandDir(options.input, dir_text);
  RunResult result = RunProgram(ToolPath(c.tool), arguments, dir.path(), options);
  // Clearing the holds releases every file once the run has ended, before the directory is
  // snapshotted again.
  holds.clear();

  // Standard output is compared only when it is captured and not led into a file.
  if (c.options.stdout_to == StdoutTo::kCapture && c.options.stdout_into.empty()) {
    EXPECT_EQ(result.out,
              (c.no_banner ? "" : BannerLine(c.tool)) + ExpandDir(c.out, dir_text));
  }
  EXPECT_EQ(MaskAddress(result.err), ReportBytes(ExpandDir(c.err, dir_text)));
  // A status of -1 means the status follows `err`: 0 when it is empty, 1 otherwise.
  EXPECT_EQ(result.status, c.status >= 0 ? c.status : c.err.empty() ? 0 : 1);

  // Expected files are the earlier snapshot overlaid with `written`; any other change shows up as
  // "differs" or "unexpected".
  std::map<std::string, std::string> expected = before;
  for (const TestFile& file : c.written) expected[file.path] = file.bytes;
  std::string differences = DescribeDifferences(expected, SnapshotFiles(dir.path()));
  EXPECT_EQ(differences, "");
}

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

TEST_P(EndToEnd, Outcome) { CheckCase(GetParam()); }
