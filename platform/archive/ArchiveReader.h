#pragma once
// Reading lha, zip, rar and cab archives: the members one after the other
// with their names, types and sizes, and the current member's data written
// to a regular file below a folder. `LibarchiveSystem()` reads with
// libarchive; the tests' `FakeArchiveSystem`
// (tests/support/platform/FakeArchiveSystem.h) serves them from memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum ArchiveFormat : uint32_t {
  ArchiveFormatLha = 1u << 0,
  ArchiveFormatZip = 1u << 1,
  ArchiveFormatRar = 1u << 2,
  ArchiveFormatRar5 = 1u << 3,
  ArchiveFormatCab = 1u << 4,
};

enum class ArchiveMemberType { Regular, Directory, Link, Other };

struct ArchiveMember {
  // Shift-JIS bytes: the name as the archive stores it, or the archive's
  // Unicode name converted to CP932. Folders are separated by '/' (or by a
  // '\' that is not a trail byte, as stored).
  std::string name;
  // False when the name could not be read or has no CP932 form.
  bool nameReadable = true;
  ArchiveMemberType type = ArchiveMemberType::Other;
  uint64_t size = 0;  // uncompressed bytes; 0 when the archive does not say
};

enum class ArchiveStep { Member, End, Damaged };

class IArchiveReader {
 public:
  virtual ~IArchiveReader() = default;
  // The next member; End after the last, Damaged when the archive cannot be
  // read further (every later call answers the same).
  virtual ArchiveStep Next(ArchiveMember& member) = 0;
  // Writes the data of the member Next gave last to the regular file
  // relativePath (folders separated by '/', made as needed) below folder,
  // at most limit bytes. False, with *error set, when it cannot; a file it
  // began is removed again.
  virtual bool Extract(const char* folder, const char* relativePath, uint64_t limit, std::string* error) = 0;
};

class IArchiveSystem {
 public:
  virtual ~IArchiveSystem() = default;
  // True when every format in formats can be read.
  virtual bool Supports(uint32_t formats) = 0;
  // A reader over the size bytes of the regular file open on fd, accepting
  // any format in formats (lha is tried on its own first); null when no
  // reader can be set up. The descriptor stays the caller's and must
  // outlive the reader.
  virtual std::unique_ptr<IArchiveReader> Open(int fd, uint64_t size, uint32_t formats) = 0;
  // The same over bytes in memory, kept by the caller.
  virtual std::unique_ptr<IArchiveReader> OpenMemory(const void* data, size_t size, uint32_t formats) = 0;
};

// The libarchive backend.
IArchiveSystem& LibarchiveSystem();
