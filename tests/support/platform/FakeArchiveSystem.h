#pragma once
// An in-memory stand-in for the archive reader: tests register archives by
// the exact bytes of their file and list their members. Member data is
// written through the same disk writer as the libarchive backend.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/archive/ArchiveReader.h"

struct FakeArchiveMember {
  std::string name;      // stored bytes, or UTF-8 when unicode
  bool unicode = false;  // the archive marks the name as Unicode
  ArchiveMemberType type = ArchiveMemberType::Regular;
  std::string data;
  int64_t statedSize = -1;  // the size the archive states; -1: data's size, -2: none
  bool unreadable = false;  // reading the data fails
  int blocks = 1;           // the data is read this many times over
};

class FakeArchiveSystem final : public IArchiveSystem {
 public:
  // An archive in a file holding exactly the bytes key, of the given format
  // (readable when a reader asks for it); after damagedAfter members the
  // archive cannot be read further (-1: never).
  void Add(const std::string& key, uint32_t format, std::vector<FakeArchiveMember> members,
           int damagedAfter = -1);

  bool Supports(uint32_t formats) override { return formats != 0 && (formats & ~supported) == 0; }
  std::unique_ptr<IArchiveReader> Open(int fd, uint64_t size, uint32_t formats) override;
  std::unique_ptr<IArchiveReader> OpenMemory(const void* data, size_t size, uint32_t formats) override;

  uint32_t supported =
      ArchiveFormatLha | ArchiveFormatZip | ArchiveFormatRar | ArchiveFormatRar5 | ArchiveFormatCab;
  int opens = 0;        // readers handed out
  int extractions = 0;  // members written
  int blocksRead = 0;   // blocks of member data handed to the writer

  struct Archive {
    uint32_t format = 0;
    std::vector<FakeArchiveMember> members;
    int damagedAfter = -1;
  };

 private:
  std::map<std::string, Archive> archives_;
};
