#include "base/FileBytes.h"

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes) {
  return ReadBoundedFile(path, maxBytes, out);
}

void CopyFileText(char* out, size_t cap, const ByteView& v, size_t off, size_t n) {
  if (!cap) return;
  size_t i = 0;
  for (; i < n && i + 1 < cap; i++) {
    uint8_t c = v.U8(off + i);
    if (!c || !v.Has(off + i, 1)) break;
    out[i] = char(c);
  }
  out[i] = 0;
}
