#pragma once
// Reading the archivers' console output line by line, and splitting the
// fields of a member path ("\n" archive "\n" member): the line reader of
// base/TextLines.h with the rules of each.
#include <cstddef>

constexpr size_t ConsoleLineSize = 1024;   // the line buffer ReadConsoleLine needs
constexpr size_t ConsoleLineLimit = 1020;  // text bytes a line holds at most

// Copies the next line of text into line (ConsoleLineSize bytes): LF or
// CR LF ends it; bell, vertical tab, 26 and 30 are dropped; a backspace
// removes the last byte copied; an escape sequence (up to and with its
// first letter; a byte below '(' ends it too) is dropped; a Shift-JIS lead
// byte is copied with the byte after it unless that is 0, LF or CR. A line
// longer than ConsoleLineLimit is cut there and its rest is the next line.
// Returns the text after the line, or null when text is null or empty
// (line is then ""); at the end of the text the result points at its
// terminator.
const char* ReadConsoleLine(const char* text, char* line);

// Copies text up to the next line feed (or its end), whole characters
// only, into out (at most outSize - 1 bytes; a longer field is cut but
// still passed) and returns the position of that line feed or of the end.
// A lead byte does not take a 0, LF or CR as its trail byte. Null text
// gives "" and null.
const char* SplitArchiveSpec(const char* text, char* out, size_t outSize);
template <size_t N>
const char* SplitArchiveSpec(const char* text, char (&out)[N]) {
  return SplitArchiveSpec(text, out, N);
}
