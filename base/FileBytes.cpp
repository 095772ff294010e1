#include "base/FileBytes.h"

#include <cstdio>

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  if (!path) return false;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  bool ok = true;
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (n == 0) {
      ok = !std::ferror(f);
      break;
    }
    if (out.size() + n > maxBytes) {
      ok = false;
      break;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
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
