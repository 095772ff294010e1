#pragma once
// Member names between the archive formats and the program's Shift-JIS
// text, never through the process locale.
#include <string>

// UTF-8 text as CP932 bytes; false when it is not UTF-8 or a character has
// no CP932 form.
bool Utf8ToCp932(const std::string& utf8, std::string& out);
// UTF-8 text of characters U+0000..U+00FF as one byte each; false for any
// other character (names read byte for byte come back this way).
bool Utf8ToLatin1(const std::string& utf8, std::string& out);
// A reader that turned every backslash into '/' also turned Shift-JIS
// trail bytes 0x5C into '/'; a '/' right after a lead byte is put back.
void RestoreTrailBackslashes(std::string& name);
