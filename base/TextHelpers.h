#pragma once
// Small text routines for 8-bit Shift-JIS text: a byte 0x80..0x9F or
// 0xE0..0xFF is a lead byte forming one character with the byte after it.
// Output buffers are bounded by their size: longer tokens and lines are cut
// (never in the middle of a two-byte character) but still consumed.
#include <cstddef>

// Inline, so plug-ins that link none of base can use it too.
inline bool IsLeadByte(unsigned char c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

// The first position that is neither a space nor a TAB.
char* SkipBlanks(char* text);
const char* SkipBlanks(const char* text);

// Reads one token of text into out: a quoted token ("..." with \n and \t
// turned into LF and TAB, in text itself too) or a plain one up to a blank or
// line feed; comments (//, ;, #, *) give an empty token. out gets a mark byte
// after its terminator: '"' for a quoted token, 0 otherwise, so outSize
// needs one byte beyond the terminator. Returns the rest after the token, or
// null when nothing but blanks follows (or text is null).
char* NextToken(char* text, char* out, size_t outSize);
template <size_t N>
char* NextToken(char* text, char (&out)[N]) {
  return NextToken(text, out, N);
}

// Reads up to count tokens into outs[i] (sizes[i] bytes each); the number of
// outputs written (the last may be empty), 0 for a null text. Outputs after
// the returned count keep what they held.
int SplitTokens(char* text, char* const outs[], const size_t sizes[], int count);
template <size_t A, size_t B>
int SplitTokens(char* text, char (&o1)[A], char (&o2)[B]) {
  char* const outs[] = {o1, o2};
  const size_t sizes[] = {A, B};
  return SplitTokens(text, outs, sizes, 2);
}
template <size_t A, size_t B, size_t C>
int SplitTokens(char* text, char (&o1)[A], char (&o2)[B], char (&o3)[C]) {
  char* const outs[] = {o1, o2, o3};
  const size_t sizes[] = {A, B, C};
  return SplitTokens(text, outs, sizes, 3);
}
template <size_t A, size_t B, size_t C, size_t D>
int SplitTokens(char* text, char (&o1)[A], char (&o2)[B], char (&o3)[C], char (&o4)[D]) {
  char* const outs[] = {o1, o2, o3, o4};
  const size_t sizes[] = {A, B, C, D};
  return SplitTokens(text, outs, sizes, 4);
}

// Which bytes of a path separate its folders.
enum class PathSeparators {
  ShiftJis,   // '\' and '/', found character by character: a trail byte 0x5C is none
  AnyByte,    // every '\' and '/' byte
  SlashOnly,  // '/' only: a path of this system, where '\' is part of a name
};
// The part after the last separator (the whole path when there is none).
const char* GetFileName(const char* path, PathSeparators separators = PathSeparators::ShiftJis);
// The part of the file name after its last '.', or "" when it has none.
const char* GetExtension(const char* path);
// Length of prefix in bytes when text begins with it, else 0 (0 for "").
int MatchPrefix(const char* text, const char* prefix);
// 1 when both are equal byte for byte (a null name equals ""), else 0.
int MatchName(const char* text, const char* name);
// 1 when both are equal ignoring the case of single-byte letters (two-byte
// characters compare exactly), else 0. Null counts as "".
int MatchNoCase(const char* a, const char* b);
// 0 when a non-empty line of list equals word without regard to case, else 1
// (also 1 for a null or empty list). Lines are read with NextLine
// (base/TextLines.h), 255 bytes at most.
int IsInLineList(const char* word, const char* list);
