#ifndef FSDPACK_APP_JSON_H_
#define FSDPACK_APP_JSON_H_

#include <stdint.h>

#include <string>
#include <string_view>

// Pieces of JSON text, written into a string as they come, for output that
// a program reads: one object per line (JSON Lines).

// A name as a JSON value: a string where it is valid UTF-8, with `"`, `\`
// and the control characters escaped; else, as a name on Linux may be any
// bytes, {"bytes": "<base64 of them>"}, so that every line stays valid JSON.
void AppendJsonName(std::string* out, std::string_view name);

// `text`, which the tools make themselves, as a JSON string.
void AppendJsonString(std::string* out, std::string_view text);

bool IsValidUtf8(std::string_view text);
// Whether `text` goes into a JSON string as it is: valid UTF-8 without `"`,
// `\` or a control character. So are the replacement names of such a path.
bool NeedsNoEscape(std::string_view text);

// Standard base64 with padding.
std::string Base64(std::string_view bytes);

#endif  // FSDPACK_APP_JSON_H_
