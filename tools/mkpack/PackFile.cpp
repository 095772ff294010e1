/*
 * Lays out a resource pack in one buffer. A zero-filled header and directory are sized for every
 * entry. Each named entry's data is then appended after padding to 4 bytes, and its directory slot
 * records flags, offset, size and name.
 */
#include "tools/mkpack/PackFile.h"

#include <cstring>

namespace {

constexpr size_t HeaderSize = 32, EntrySize = 32;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodePack(const std::vector<PackEntry>& entries) {
  std::vector<uint8_t> out(HeaderSize + EntrySize * entries.size(), 0);
  std::memcpy(out.data(), "TrelPack", 9);
  out[10] = 0, out[11] = 0;  // base
  Put32(&out[12], 1);
  Put32(&out[16], uint32_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const PackEntry& e = entries[i];
    if (e.name.empty()) continue;
    while (out.size() % 4) out.push_back(0);
    uint8_t* d = &out[HeaderSize + EntrySize * i];
    d[0] = 1;
    Put32(d + 4, uint32_t(out.size()));
    Put32(d + 8, uint32_t(e.data.size()));
    // At most 19 name bytes are copied, and the slot's zero fill ends the name.
    std::memcpy(d + 12, e.name.c_str(), std::min<size_t>(e.name.size(), 19));
    // d is invalidated by the insert below, so it is written first.
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}
