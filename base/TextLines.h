#pragma once
// Splitting text into lines, the one way every reader of lines does it. A
// line is copied into a bounded buffer, always terminated; where a rule
// pairs bytes, a Shift-JIS lead byte (IsLeadByte) takes the byte after it
// along, so the second byte of a two-byte character never ends a line and
// a character is copied whole or not at all. The readers differ only in
// their rule: NextLine, SplitLine, SkipLine and ForEachTextLine below, the
// archivers' console output in player/archive/ConsoleLine.h and the title
// line the file selector shows for a text file (its probe).
#include <cstddef>
#include <cstdint>
#include <functional>

// Where a line ends (the end of the text always ends one too).
enum class LineEnd : uint8_t {
  LfOrCrLf,      // at LF or CR LF, which the reader passes; a lone CR is text
  CrLf,          // at CR LF only, which the reader passes; a lone LF is text
  BeforeLf,      // at LF, where the reader stops; CR is text
  BeforeLfOrCr,  // at LF or CR, where the reader stops
};

// Which byte a lead byte takes along as its second byte.
enum class LeadPairs : uint8_t {
  Any,         // any byte before the end of the text
  NotLineEnd,  // any but LF and CR, which stay themselves
  None,        // none: every byte stands alone
};

// The rest of a line that does not fit the buffer.
enum class LongLine : uint8_t {
  PassOver,  // is passed over up to the line's end
  GoesOn,    // is read as the next line
};

struct LineRule {
  LineEnd end = LineEnd::LfOrCrLf;
  LeadPairs pairs = LeadPairs::Any;
  LongLine longLine = LongLine::PassOver;
  bool backspaceErases = false;    // a backspace removes the byte copied last
  bool dropsConsoleCodes = false;  // bell, VT, 26, 30 and escape sequences go
};

// Copies the line at text (not null) into out by rule: at most outSize - 1
// bytes (nothing with outSize 0), terminated when outSize > 0. The text runs
// to its terminator, or to end when end is not null (a zero byte is then
// text like any other). Returns where the text after the line starts; after
// the last line that is the end of the text. With LongLine::GoesOn out
// has room for a character (outSize 3 where bytes pair, else 2), so that
// every line moves on.
const char* ReadLine(const char* text, const char* end, char* out, size_t outSize, const LineRule& rule);

// Copies one line of text into out (LF or CR LF ends it, a backspace removes
// the last byte copied; the rest of a longer line is passed over); the text
// after the line, or null (out not written) when text is null or empty. At
// the end of the text the result points at its terminator.
const char* NextLine(const char* text, char* out, size_t outSize);
template <size_t N>
const char* NextLine(const char* text, char (&out)[N]) {
  return NextLine(text, out, N);
}

// The start of the line after the one text is in: a line ends at LF or at
// CR LF. At the end of the text the result is its terminator.
const char* SkipLine(const char* text);

// Copies the line at text into out (the rest of a longer line is passed
// over, not taken for a new line) and returns where the next line starts,
// or null when text is null or at its end; out is "" then. Lines end at
// CR LF only; with lineFeedEnds a lone LF ends one too.
const char* SplitLine(const char* text, char* out, size_t outSize, bool lineFeedEnds = false);
template <size_t N>
const char* SplitLine(const char* text, char (&out)[N], bool lineFeedEnds = false) {
  return SplitLine(text, out, N, lineFeedEnds);
}

// Calls line for each line of data, a text file held in memory, as the
// settings and playlist readers read their files. LF or CR LF ends a line
// and is no part of it; the last line needs no line end. Bytes are not
// paired. A line longer than maxLength bytes is handed over in pieces of
// maxLength bytes, each as a line of its own. The text is NUL-terminated and
// writable; a NUL byte in the file ends the line's text there. line answers
// false to stop.
void ForEachTextLine(const uint8_t* data, size_t size, size_t maxLength,
                     const std::function<bool(char* line)>& line);
