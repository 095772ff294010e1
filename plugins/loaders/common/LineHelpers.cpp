/*
 * Walks Shift-JIS text a character at a time: a lead byte followed by a non-zero byte moves two
 * bytes, so a trail byte is never read as a line end or split off. SkipLine finds the next line,
 * SplitLine copies one bounded line, and CopyCut copies a whole text cut at a character boundary.
 */
#include "plugins/loaders/common/LineHelpers.h"

#include "base/TextHelpers.h"

namespace {
inline unsigned char At(const char* p) { return static_cast<unsigned char>(*p); }
}  // namespace

const char* SkipLine(const char* text) {
  const char* p = text;
  while (*p != 0) {
    if (*p == '\n') return p + 1;
    if (IsLeadByte(At(p)) && p[1] != 0) {
      p += 2;
      continue;
    }
    ++p;
  }
  return p;
}

const char* SplitLine(const char* text, char* out, size_t outSize, bool lineFeedEnds) {
  if (outSize > 0) out[0] = 0;
  if (text == nullptr || *text == 0) return nullptr;
  const size_t limit = outSize > 0 ? outSize - 1 : 0;
  size_t used = 0;
  bool full = false;
  const char* p = text;
  while (*p != 0) {
    if (p[0] == '\r' && p[1] == '\n') {
      p += 2;
      break;
    }
    if (lineFeedEnds && *p == '\n') {
      ++p;
      break;
    }
    const size_t n = IsLeadByte(At(p)) && p[1] != 0 ? 2 : 1;
    // With outSize 4 the limit is 3: after "ab", a two-byte character would need 4 bytes, so full
    // is set and nothing more of this line is copied, though the scan still runs to the line end.
    if (!full && used + n <= limit) {
      for (size_t i = 0; i < n; ++i) out[used++] = p[i];
    } else {
      full = true;
    }
    p += n;
  }
  if (outSize > 0) out[used] = 0;
  return p;
}

void CopyCut(char* out, size_t outSize, const char* text) {
  if (outSize == 0) return;
  size_t used = 0;
  for (const char* p = text; p != nullptr && *p != 0;) {
    const bool lead = IsLeadByte(At(p));
    if (lead && p[1] == 0) break;  // half a character, cut off by the end of the text
    const size_t n = lead ? 2 : 1;
    if (used + n > outSize - 1) break;
    for (size_t i = 0; i < n; ++i) out[used++] = p[i];
    p += n;
  }
  out[used] = 0;
}
