#pragma once
// The resource pack "tolv.tpk": the skin's bitmaps and font sheets in one
// file, handed out by entry number. A loose file in the working directory
// named like an entry replaces the packed copy. Every read opens the file
// anew; nothing stays open between calls.
//
// Format (little-endian): a 32-byte header ("TrelPack" and a zero byte,
// one reserved byte, int16 base, int32 version 1, int32 count, 12 reserved
// bytes), then count directory entries of 32 bytes (uint8 flags with bit 0
// "stored in the pack", 3 reserved bytes, int32 offset, int32 size, a name
// of 20 bytes with its terminator). An entry's data lies at base + offset.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "player/resources/ResourceEntries.h"

class CBoundedFile;

class CResourcePack final : public IResourceEntries {
 public:
  static constexpr int32_t HeaderSize = 32;
  static constexpr int32_t EntrySize = 32;
  static constexpr int32_t NameSize = 20;
  static constexpr uint8_t EntryStored = 0x01;

  // 1 when the header and directory were read: the magic and version match
  // and the whole directory lies inside the file. Else 0, and the pack is
  // empty.
  int32_t Open(const char* path);
  int32_t Count() const;

  // The entry's data: its loose file when there is one, else the stored
  // data when it lies inside the pack. Null for an index outside 0..count-1,
  // a name without its terminator, an entry neither loose nor stored, data
  // outside the pack or a short read.
  uint8_t* ReadEntry(int index, int32_t* length) override;
  // The same as an open file positioned at the data.
  FILE* OpenEntry(int index, int32_t* length) override;

  // The directory as read, for tools that list the pack: the entry's name
  // (empty for a bad index or an unterminated name), whether its data is
  // stored in the pack, and its stored size.
  std::string Name(int index) const;
  bool Stored(int index) const;
  int32_t Size(int index) const;

  // 1 when name is a plain file name (no folder, not "." or "..") of a
  // regular file that can be read in the working directory.
  int32_t HasLooseFile(const char* name) const;

 private:
  struct Entry {
    uint8_t flags;
    int32_t offset;
    int32_t size;
    const char* name;  // null when the name has no terminator
  };
  bool GetEntry(int index, Entry& entry) const;
  // Opens the entry's source positioned at its data: the loose file, or the
  // pack when the data lies inside it.
  bool OpenData(int index, CBoundedFile& file, int32_t& length) const;

  std::string path_;
  std::vector<uint8_t> directory_;  // the header and count entries as read
};
