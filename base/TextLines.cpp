/*
 * ReadLine copies one line, ended by a NUL or by end, into a bounded buffer and returns where the
 * next line starts. A LineRule chooses the line ends, Shift-JIS pairing, what a too-long line does
 * and which control bytes are dropped. The other functions only pick a rule and guard their input.
 */
#include "base/TextLines.h"

#include <vector>

#include "base/TextHelpers.h"

namespace {

inline bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr LineRule NextLineRule{LineEnd::LfOrCrLf, LeadPairs::Any, LongLine::PassOver, true, false};
constexpr LineRule SkipLineRule{LineEnd::LfOrCrLf, LeadPairs::Any, LongLine::PassOver, false, false};
constexpr LineRule TextFileRule{LineEnd::LfOrCrLf, LeadPairs::None, LongLine::GoesOn, false, false};

}  // namespace

const char* ReadLine(const char* text, const char* end, char* out, size_t outSize, const LineRule& rule) {
  // The byte at q, or -1 at the end of the text.
  const auto at = [end](const char* q) -> int {
    if (end) return q < end ? static_cast<unsigned char>(*q) : -1;
    return *q != 0 ? static_cast<unsigned char>(*q) : -1;
  };
  // One byte stays for the terminator. With outSize 0 nothing fits, so SkipLine's null out is
  // never written.
  const size_t limit = outSize > 0 ? outSize - 1 : 0;
  size_t used = 0;
  bool full = false;  // a character did not fit: nothing more is copied
  const char* p = text;
  for (int c; (c = at(p)) >= 0;) {
    const int next = at(p + 1);
    // Under LfOrCrLf the LF is consumed, under the Before rules the line stops in front of it, and
    // under CrLf a lone LF is kept as text.
    if (c == '\n' && rule.end != LineEnd::CrLf) {
      if (rule.end == LineEnd::LfOrCrLf) ++p;
      break;
    }
    if (c == '\r' && rule.end == LineEnd::BeforeLfOrCr) break;
    if (c == '\r' && next == '\n' && rule.end != LineEnd::BeforeLf) {
      p += 2;
      break;
    }
    if (rule.dropsConsoleCodes && (c == 7 || c == 11 || c == 26 || c == 30)) {
      ++p;
      continue;
    }
    if (rule.backspaceErases && c == '\b') {
      if (used > 0) --used;
      ++p;
      continue;
    }
    // For ESC [ 3 1 m the bytes '[', '3' and '1' are stepped over and the 'm' ends the sequence.
    if (rule.dropsConsoleCodes && c == 27) {
      // A terminal control sequence, up to and with its first letter; a
      // byte below '(' ends it too but stays.
      ++p;
      while (at(p) >= '(' && !IsLetter(at(p))) ++p;
      if (IsLetter(at(p))) ++p;
      continue;
    }
    // Under LeadPairs::Any a lead byte takes even an LF or CR after it as its trail, so that byte
    // does not end the line.
    const bool pair = rule.pairs != LeadPairs::None && IsLeadByte(static_cast<unsigned char>(c)) &&
                      next >= 0 && (rule.pairs == LeadPairs::Any || (next != '\n' && next != '\r'));
    const size_t width = pair ? 2 : 1;
    if (used + width > limit) {
      // The character is left for the next call, which starts the next piece there.
      if (rule.longLine == LongLine::GoesOn) break;
      // With limit 3 and 2 bytes used, a pair needs 4 and misses. Without full, a following ASCII
      // byte would still fit at 3.
      if (pair) full = true;
    } else if (!full) {
      out[used++] = p[0];
      if (pair) out[used++] = p[1];
    }
    p += width;
  }
  if (outSize > 0) out[used] = 0;
  return p;
}

const char* NextLine(const char* text, char* out, size_t outSize) {
  if (text == nullptr || *text == 0) return nullptr;
  return ReadLine(text, nullptr, out, outSize, NextLineRule);
}

const char* SkipLine(const char* text) { return ReadLine(text, nullptr, nullptr, 0, SkipLineRule); }

const char* SplitLine(const char* text, char* out, size_t outSize, bool lineFeedEnds) {
  if (outSize > 0) out[0] = 0;
  if (text == nullptr || *text == 0) return nullptr;
  const LineRule rule{lineFeedEnds ? LineEnd::LfOrCrLf : LineEnd::CrLf, LeadPairs::Any, LongLine::PassOver,
                      false, false};
  return ReadLine(text, nullptr, out, outSize, rule);
}

void ForEachTextLine(const uint8_t* data, size_t size, size_t maxLength,
                     const std::function<bool(char* line)>& line) {
  // With maxLength 0 no byte fits, so ReadLine would return p unmoved and the loop would never
  // end.
  if (!data || maxLength == 0) return;
  std::vector<char> piece(maxLength + 1);
  const char* p = reinterpret_cast<const char*>(data);
  const char* const end = p + size;
  while (p < end) {
    p = ReadLine(p, end, piece.data(), piece.size(), TextFileRule);
    if (!line(piece.data())) return;
  }
}
