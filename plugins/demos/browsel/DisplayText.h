#pragma once
// Names, titles and documents as the Shift-JIS fonts draw them, the one way
// for every text the file selector shows: text that is valid UTF-8 with
// non-ASCII bytes is converted to CP932 when every character converts;
// anything else (CP932 already, other bytes) stays as it is, but for a
// byte that begins no Shift-JIS character (0x80, 0xFD to 0xFF), which the
// fonts would take as the lead of a pair: it shows as '?' and the byte
// after it stays.
#include <string>

// How the bytes end: where they were taken, or cut at a bound (a header
// read in part, a fixed field), which may end inside a character: a last
// UTF-8 character or Shift-JIS character left unfinished there is dropped.
enum class TextEnd { Whole, MayBeCut };

std::string DisplayText(const std::string& bytes, TextEnd end = TextEnd::Whole);
// Frees the converter (the library may be unloaded after its class end).
void ReleaseDisplayText();
