#pragma once
// Line-by-line reading of a text file held in memory, as the settings and
// playlist readers read their files, and a bounded copy that never splits a
// two-byte Shift-JIS character.
#include <cstddef>
#include <cstdint>
#include <functional>

// Calls line for each line of data. LF or CR LF ends a line and is no part
// of it; the last line needs no line end. A line longer than maxLength bytes
// is handed over in pieces of maxLength bytes, each as a line of its own.
// The text is NUL-terminated and writable; a NUL byte in the file ends the
// line's text there. line answers false to stop.
void ForEachTextLine(const uint8_t* data, size_t size, size_t maxLength,
                     const std::function<bool(char* line)>& line);

// Copies at most length bytes of text (stopping at its terminator) into out
// (size bytes, always terminated when size > 0), cut before a two-byte
// character that does not fit whole. Returns the bytes copied.
size_t CopyWholeChars(char* out, size_t size, const char* text, size_t length);
