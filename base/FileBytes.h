#pragma once
// A whole song file in memory and a bounds-checked little-endian view of
// it: the tracker readers check every offset and length from the file
// against what the file holds before they use it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/BoundedFile.h"

// Reads the file through the bounded opener: regular files of at most
// maxBytes. False, with LastFileError() naming the file and why, when it
// cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes = FileLimit::Song);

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
  uint16_t U16(size_t off) const { return uint16_t(U8(off) | U8(off + 1) << 8); }
  uint32_t U32(size_t off) const { return uint32_t(U16(off)) | uint32_t(U16(off + 2)) << 16; }
  const uint8_t* At(size_t off) const { return data + (off < size ? off : size); }
  // The part of [off, off + n) that lies inside the view.
  ByteView Sub(size_t off, size_t n) const {
    size_t a = Avail(off);
    return ByteView{At(off), n < a ? n : a};
  }
};

// Copies a fixed-size text field (at most n bytes, stopping at NUL) into out
// (capacity cap, always NUL-terminated).
void CopyFileText(char* out, size_t cap, const ByteView& v, size_t off, size_t n);
