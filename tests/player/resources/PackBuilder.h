#pragma once
// Small resource packs written by the tests themselves: a header, the
// directory and the data, each field settable so that hostile packs can be
// made too.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace packtest {

struct PackEntry {
  uint8_t flags = 1;
  int32_t offset = 0;  // from the pack's base
  int32_t size = 0;
  std::string name;    // up to 20 bytes; exactly 20 leaves no terminator
  std::string stored;  // placed after the directory when place is set
  bool place = false;  // offset and size are then those of stored
};

struct PackBuilder {
  char magic[9] = {'T', 'r', 'e', 'l', 'P', 'a', 'c', 'k', 0};
  int16_t base = 0;
  int32_t version = 1;
  std::optional<int32_t> count;  // none: the number of entries
  std::vector<PackEntry> entries;
  std::string data;  // placed right after the directory, before placed entries

  // An entry stored in the pack with these bytes.
  PackEntry& Add(const std::string& name, const std::string& bytes) {
    PackEntry e;
    e.name = name;
    e.stored = bytes;
    e.place = true;
    entries.push_back(e);
    return entries.back();
  }

  std::string Bytes() const {
    const size_t directoryEnd = 32 + 32 * entries.size();
    std::string tail = data;
    std::string out(32, '\0');
    std::memcpy(&out[0], magic, 9);
    Put16(out, 10, uint16_t(base));
    Put32(out, 12, uint32_t(version));
    Put32(out, 16, uint32_t(count.value_or(int32_t(entries.size()))));
    for (const PackEntry& e : entries) {
      int32_t offset = e.offset, size = e.size;
      if (e.place) {
        offset = int32_t(directoryEnd + tail.size()) - base;
        size = int32_t(e.stored.size());
        tail += e.stored;
      }
      std::string d(32, '\0');
      d[0] = char(e.flags);
      Put32(d, 4, uint32_t(offset));
      Put32(d, 8, uint32_t(size));
      std::memcpy(&d[12], e.name.data(), e.name.size() < 20 ? e.name.size() : 20);
      out += d;
    }
    return out + tail;
  }

 private:
  static void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v);
    s[at + 1] = char(v >> 8);
  }
  static void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
  }
};

}  // namespace packtest
