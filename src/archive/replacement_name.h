#ifndef FSDPACK_ARCHIVE_REPLACEMENT_NAME_H_
#define FSDPACK_ARCHIVE_REPLACEMENT_NAME_H_

#include <stdint.h>

#include <string>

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

// The parts of a name, for reading names back.
extern const char kArchivePattern[];        // ".fsd"
extern const char kReplacementExtension[];  // ".msg.z"

// The index whose digits `digits` (lower case) are, as ReplacementName
// writes them: at least two, and no leading zero beyond those two. -1 for
// anything else.
int64_t IndexOfDigits(const std::string& digits);

#endif  // FSDPACK_ARCHIVE_REPLACEMENT_NAME_H_
