#pragma once
// An archive's members as the bindings see them: the file opened through
// the bounded opener and read by the archive reader given, each member judged by
// its type and name, and the listings behind the OpenArchive, FindFirst,
// FindNext and CloseArchive entries.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArchiverBinding.h"
#include "base/BoundedFile.h"
#include "platform/archive/ArchiveReader.h"

// Headers read from one archive at most; members after them are not seen.
constexpr int MaxArchiveHeaders = 65536;

enum class MemberVerdict {
  Listed,   // a regular file with a readable, safe name
  Folder,   // a folder: never listed, made as its members need it
  Refused,  // a link, a device, an unreadable or unsafe name
};
MemberVerdict JudgeMember(const ArchiveMember& member);

struct OpenedArchive {
  CBoundedFile file;
  std::unique_ptr<IArchiveReader> reader;
};
// Opens path (a regular file of at most FileLimit::Archive bytes) with a
// reader of formats from archives; false when either fails.
bool OpenArchiveFile(IArchiveSystem& archives, const char* path, uint32_t formats, OpenedArchive& out);

// Calls visit for every member (up to MaxArchiveHeaders); visit answers
// false to stop. End after the last member (or the header limit), Damaged
// when the archive could not be read further, Member when visit stopped.
ArchiveStep ForEachMember(IArchiveReader& reader,
                          const std::function<bool(const ArchiveMember&, MemberVerdict)>& visit);

struct ListedMember {
  std::string name;
  uint64_t size = 0;
};
// The members a binding lists, in archive order (of a damaged archive,
// those read before the damage).
std::vector<ListedMember> ListMembers(IArchiveReader& reader);

// "*.*" and a null or empty wildcard match every name; otherwise '*'
// matches any run of characters and '?' one character, letters without
// regard to case.
bool MatchWildcard(const char* wildcard, const char* name);
// Clears info and fills the name and the sizes (clamped to 32 bits).
void FillArchiverInfo(ArchiverInfo* info, const std::string& name, uint64_t size, uint64_t compressedSize);

// The listings: a handle of its own per OpenListing (0 when the file cannot
// be opened), unknown handles answer ArchiverNoMore (-1).
ArchiveHandle OpenListing(IArchiveSystem& archives, const char* path, uint32_t formats);
int32_t FindFirstListed(ArchiveHandle handle, const char* wildcard, ArchiverInfo* info);
int32_t FindNextListed(ArchiveHandle handle, ArchiverInfo* info);
int32_t CloseListing(ArchiveHandle handle);
