#include "player/archive/ConsoleLine.h"

#include "base/TextHelpers.h"

namespace {

inline unsigned char At(const char* p) { return static_cast<unsigned char>(*p); }

// A lead byte pairs with the byte after it unless that ends the text or a
// line.
inline bool PairsWithNext(const char* p) {
  return IsLeadByte(At(p)) && p[1] != 0 && p[1] != '\n' && p[1] != '\r';
}

inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

const char* ReadConsoleLine(const char* text, char* line) {
  if (text == nullptr) return nullptr;
  line[0] = 0;
  if (*text == 0) return nullptr;
  size_t used = 0;
  const char* p = text;
  for (;;) {
    const unsigned char c = At(p);
    if (c == 0) break;
    if (c == '\n') {
      ++p;
      break;
    }
    if (c == '\r' && p[1] == '\n') {
      p += 2;
      break;
    }
    if (c == 7 || c == 11 || c == 26 || c == 30) {
      ++p;
      continue;
    }
    if (c == '\b') {
      if (used > 0) --used;
      ++p;
      continue;
    }
    if (c == 27) {
      ++p;
      while (*p != 0 && At(p) >= '(' && !IsLetter(At(p))) ++p;
      if (IsLetter(At(p))) ++p;
      continue;
    }
    const size_t width = PairsWithNext(p) ? 2 : 1;
    if (used + width > ConsoleLineLimit) break;  // the rest is the next line
    line[used++] = static_cast<char>(c);
    if (width == 2) line[used++] = p[1];
    p += width;
  }
  line[used] = 0;
  return p;
}

const char* SplitArchiveSpec(const char* text, char* out, size_t outSize) {
  if (outSize > 0) out[0] = 0;
  if (text == nullptr) return nullptr;
  const size_t limit = outSize > 0 ? outSize - 1 : 0;
  size_t used = 0;
  bool full = false;
  const char* p = text;
  while (*p != 0 && *p != '\n') {
    const size_t width = PairsWithNext(p) ? 2 : 1;
    if (!full && used + width <= limit) {
      for (size_t i = 0; i < width; ++i) out[used++] = p[i];
    } else {
      full = true;
    }
    p += width;
  }
  if (outSize > 0) out[used] = 0;
  return p;
}
