#pragma once
// Little-endian words written into a file image at a byte offset, for the
// tests that build module files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteOrder.h"

namespace tolvtest {

inline void PutLe16(std::vector<uint8_t>& f, size_t at, uint32_t v) { WriteLe16(f.data() + at, uint16_t(v)); }

inline void PutLe32(std::vector<uint8_t>& f, size_t at, uint32_t v) { WriteLe32(f.data() + at, v); }

}  // namespace tolvtest
