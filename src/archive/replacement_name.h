#ifndef FSDPACK_ARCHIVE_REPLACEMENT_NAME_H_
#define FSDPACK_ARCHIVE_REPLACEMENT_NAME_H_

#include <stdint.h>

#include <string>
#include <vector>

// Text with every occurrence of Pattern replaced by Replacement, byte for
// byte and case-sensitively. Each search starts over from the beginning, so
// an occurrence formed by a replacement and the text around it is replaced
// too; Replacement must therefore not contain Pattern.
std::string ReplaceAll(std::string Text, const std::string& Pattern,
                       const std::string& Replacement);

// The file that replaces entry Index of the archive at Path: every ".fsd" in
// Path becomes "_", Index in at least two hexadecimal digits, and ".msg.z".
// data.fsd, entry 10: data_0A.msg.z.
std::string ReplacementName(const std::string& Path, uint32_t Index);

// ReplacementName for many indexes of one Path, without searching Path
// again for each: a replacement holds no ".fsd" and forms none with the text
// around it, so the name is Path's pieces around its ".fsd"s, joined by "_",
// the index and ".msg.z".
class ReplacementNames {
 public:
  explicit ReplacementNames(const std::string& Path);
  // Appends the name of entry Index to `out`.
  void Append(uint32_t Index, std::string* out) const;

 private:
  std::vector<std::string> pieces_;
};

// The parts of a name, for reading names back.
extern const char kArchivePattern[];        // ".fsd"
extern const char kReplacementExtension[];  // ".msg.z"

// `text` with A to Z as a to z, the case that names are compared in where
// case does not count; other bytes as they are.
std::string LowerCase(std::string text);

// The index whose digits `digits` (lower case) are, as ReplacementName
// writes them: at least two, and no leading zero beyond those two. -1 for
// anything else.
int64_t IndexOfDigits(const std::string& digits);

#endif  // FSDPACK_ARCHIVE_REPLACEMENT_NAME_H_
