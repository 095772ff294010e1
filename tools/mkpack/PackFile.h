#pragma once
// The resource pack file: a 32-byte header ("TrelPack" and a zero byte,
// int16 base at 10, int32 version 1 at 12, int32 entry count at 16), a
// directory of 32-byte entries (flags with bit 0 = stored, int32 offset,
// int32 size, a terminated name of at most 19 characters), then the data,
// little-endian. Offsets count from the file's start plus base.
#include <cstdint>
#include <string>
#include <vector>

#include "player/ResourceEntries.h"

struct PackEntry {
  std::string name;           // empty: no entry
  std::vector<uint8_t> data;  // stored when name is set
};

// The pack's bytes: base 0, each entry's data in index order, each
// starting at a multiple of 4. The same entries give the same bytes.
std::vector<uint8_t> EncodePack(const std::vector<PackEntry>& entries);

// Reads a pack written as above, for the builder's contact sheet and for
// tests: checks the header, the directory and each entry against the file.
class PackReader : public IResourceEntries {
 public:
  bool Open(const std::string& path, std::string* error);
  uint8_t* ReadEntry(int index, int32_t* length) override;
  FILE* OpenEntry(int index, int32_t* length) override;

  int32_t Count() const { return int32_t(entries.size()); }
  const std::string& Name(int index) const { return entries[size_t(index)].name; }
  bool Stored(int index) const { return entries[size_t(index)].stored; }
  int32_t Size(int index) const { return entries[size_t(index)].size; }

 private:
  struct Entry {
    std::string name;
    bool stored = false;
    int64_t offset = 0;
    int32_t size = 0;
  };
  std::string path;
  std::vector<Entry> entries;
};
