#pragma once
// Little-endian words written into a file image at a byte offset, for the
// tests that build module files.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvtest {

inline void PutLe16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  f[at] = uint8_t(v);
  f[at + 1] = uint8_t(v >> 8);
}

inline void PutLe32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  PutLe16(f, at, v & 0xFFFF);
  PutLe16(f, at + 2, v >> 16);
}

}  // namespace tolvtest
