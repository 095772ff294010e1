#pragma once
// The resource pack file: a 32-byte header ("TrelPack" and a zero byte,
// int16 base at 10, int32 version 1 at 12, int32 entry count at 16), a
// directory of 32-byte entries (flags with bit 0 = stored, int32 offset,
// int32 size, a terminated name of at most 19 characters), then the data,
// little-endian. Offsets count from the file's start plus base. The player
// reads it with CResourcePack (player/resources/ResourcePack.h).
#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
  std::string name;           // empty: no entry
  std::vector<uint8_t> data;  // stored when name is set
};

// The pack's bytes: base 0, each entry's data in index order, each
// starting at a multiple of 4. The same entries give the same bytes.
std::vector<uint8_t> EncodePack(const std::vector<PackEntry>& entries);
