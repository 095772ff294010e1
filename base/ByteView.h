#pragma once
// A bounds-checked view of a file's bytes: the tracker readers check every
// offset and length from the file against what the file holds before they
// use it. Its numbers are little-endian (include/ByteOrder.h), the order of
// the tracker formats but MOD's sample headers.
//
// Inline, so plug-ins that link none of base can use it too.
#include <cstddef>
#include <cstdint>

#include "ByteOrder.h"
#include "base/TextCopy.h"

struct ByteView {
  const uint8_t* data = nullptr;
  size_t size = 0;

  // True when n bytes from off lie inside the view.
  bool Has(size_t off, size_t n) const { return off <= size && n <= size - off; }
  // Bytes available from off (0 past the end).
  size_t Avail(size_t off) const { return off < size ? size - off : 0; }
  // Reads outside the view give 0.
  uint8_t U8(size_t off) const { return off < size ? data[off] : 0; }
  int8_t S8(size_t off) const { return int8_t(U8(off)); }
  uint16_t U16(size_t off) const {
    const uint8_t b[2] = {U8(off), U8(off + 1)};
    return ReadLe16(b);
  }
  uint32_t U32(size_t off) const {
    const uint8_t b[4] = {U8(off), U8(off + 1), U8(off + 2), U8(off + 3)};
    return ReadLe32(b);
  }
  const uint8_t* At(size_t off) const { return data + (off < size ? off : size); }
  // The part of [off, off + n) that lies inside the view.
  ByteView Sub(size_t off, size_t n) const {
    size_t a = Avail(off);
    return ByteView{At(off), n < a ? n : a};
  }
};

// Copies a fixed-size text field (at most n bytes, stopping at NUL or the
// end of the view) into out (capacity cap, always NUL-terminated).
inline void CopyFileText(char* out, size_t cap, const ByteView& v, size_t off, size_t n) {
  const size_t inside = v.Avail(off);
  CopyText(out, cap, reinterpret_cast<const char*>(v.At(off)), n < inside ? n : inside);
}
