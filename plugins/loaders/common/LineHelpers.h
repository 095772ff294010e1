#pragma once
// Line helpers of the loader plug-ins and the file selector, beside the text
// helpers of base/TextHelpers.h. Text is Shift-JIS: a lead byte (0x80..0x9F,
// 0xE0..0xFF) takes the byte after it along, so a two-byte character whose
// second byte looks like a line feed never ends a line.
#include <cstddef>

// The start of the line after the one text is in: a line ends at LF or at
// CR LF. At the end of the text the result is its terminator.
const char* SkipLine(const char* text);

// Copies the line at text into out (at most outSize - 1 bytes, never half
// a two-byte character; the rest of a longer line is passed over, not taken
// for a new line) and returns where the next line starts, or null when text
// is null or at its end. Lines end at CR LF only; with lineFeedEnds a lone
// LF ends one too. The line end is not copied.
const char* SplitLine(const char* text, char* out, size_t outSize, bool lineFeedEnds = false);
template <size_t N>
const char* SplitLine(const char* text, char (&out)[N], bool lineFeedEnds = false) {
  return SplitLine(text, out, N, lineFeedEnds);
}

// Copies text into out (outSize bytes with the terminator), cut at a
// character boundary when longer; a lead byte that ends the text (half a
// character) is left out.
void CopyCut(char* out, size_t outSize, const char* text);
