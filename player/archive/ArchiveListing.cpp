/*
 * Lists and searches the members of archives for the archiver bindings. OpenListing opens a file
 * through OpenArchiveFile and collects its listed members with ForEachMember, which judges each
 * one with JudgeMember. It then keeps the names and sizes under a new handle. FindFirstListed
 * resets the handle's cursor and wildcard; FindFirstListed and FindNextListed step through the
 * members with NextMatch and MatchWildcard. CloseListing drops the handle. One mutex guards the
 * handle map and the counter.
 */
#include "player/archive/ArchiveListing.h"

#include <cstring>
#include <map>
#include <mutex>

#include "base/TextHelpers.h"
#include "player/archive/MemberName.h"

namespace {

struct Listing {
  std::vector<ListedMember> members;
  // The index of the next member to test; every member tested moves it on, whether or not it
  // matched.
  size_t cursor = 0;
  std::string wildcard;
};

std::mutex gate;
std::map<ArchiveHandle, Listing> listings;
// Counts up from 1, so handle 0 is free to mean failure.
ArchiveHandle lastHandle = 0;

// Folds ASCII letters only; other bytes compare exactly.
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// A lead byte counts as two bytes only when a second byte follows; a lead byte just before the
// terminator counts as one.
size_t CharWidth(const char* p) { return IsLeadByte(static_cast<unsigned char>(*p)) && p[1] != 0 ? 2 : 1; }

// One character of the name against one of the pattern.
bool SameCharacter(const char* pattern, const char* name, size_t width) {
  // A single-byte character never matches a double-byte one.
  if (width != CharWidth(pattern)) return false;
  if (width == 2) return pattern[0] == name[0] && pattern[1] == name[1];
  return Lower(static_cast<unsigned char>(*pattern)) == Lower(static_cast<unsigned char>(*name));
}

bool Match(const char* pattern, const char* name) {
  // Greedy with one point to return to after the last '*'.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  // Example: "a*c" against "abcbc". After 'a', the '*' marks "bcbc". The 'c' fails on 'b', so the
  // retry starts at "cbc", where 'c' matches, but "bc" is left over. Retrying from "bc" fails, and
  // retrying from "c" matches to the end.
  while (*name != 0) {
    const size_t width = CharWidth(name);
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
      continue;
    }
    if (*pattern != 0 && (*pattern == '?' || SameCharacter(pattern, name, width))) {
      // '?' takes a whole character of the name, so it matches one double-byte character.
      pattern += *pattern == '?' ? 1 : width;
      name += width;
      continue;
    }
    if (!starPattern) return false;
    pattern = starPattern;
    // Backtracking: the '*' takes one more character of the name, and matching resumes after it.
    starName += CharWidth(starName);
    name = starName;
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

int32_t NextMatch(Listing& listing, ArchiverInfo* info) {
  while (listing.cursor < listing.members.size()) {
    const ListedMember& m = listing.members[listing.cursor++];
    if (!MatchWildcard(listing.wildcard.c_str(), m.name.c_str())) continue;
    // Only the original size is filled; the compressed size is always 0.
    FillArchiverInfo(info, m.name, m.size, 0);
    return ArchiverFound;
  }
  return ArchiverNoMore;
}

}  // namespace

MemberVerdict JudgeMember(const ArchiveMember& member) {
  // Folders are judged before their names are checked.
  if (member.type == ArchiveMemberType::Directory) return MemberVerdict::Folder;
  if (member.type != ArchiveMemberType::Regular || !member.nameReadable || !IsSafeMemberName(member.name))
    return MemberVerdict::Refused;
  return MemberVerdict::Listed;
}

bool OpenArchiveFile(IArchiveSystem& archives, const char* path, uint32_t formats, OpenedArchive& out) {
  // Reset first, so a failed open leaves out without a reader.
  out.reader.reset();
  if (!out.file.Open(path, FileLimit::Archive)) return false;
  out.reader = archives.Open(out.file.Fd(), out.file.Size(), formats);
  return out.reader != nullptr;
}

ArchiveStep ForEachMember(IArchiveReader& reader,
                          const std::function<bool(const ArchiveMember&, MemberVerdict)>& visit) {
  ArchiveMember member;
  for (int headers = 0; headers < MaxArchiveHeaders; ++headers) {
    ArchiveStep step = reader.Next(member);
    // End and Damaged both come straight from the reader's step.
    if (step != ArchiveStep::Member) return step;
    if (!visit(member, JudgeMember(member))) return ArchiveStep::Member;
  }
  return ArchiveStep::End;
}

std::vector<ListedMember> ListMembers(IArchiveReader& reader) {
  std::vector<ListedMember> members;
  ForEachMember(reader, [&](const ArchiveMember& m, MemberVerdict verdict) {
    // The step is ignored, so a damaged archive yields the members read before the damage.
    if (verdict == MemberVerdict::Listed) members.push_back({m.name, m.size});
    return true;
  });
  return members;
}

bool MatchWildcard(const char* wildcard, const char* name) {
  if (wildcard == nullptr || *wildcard == 0 || std::strcmp(wildcard, "*.*") == 0) return true;
  return Match(wildcard, name ? name : "");
}

void FillArchiverInfo(ArchiverInfo* info, const std::string& name, uint64_t size, uint64_t compressedSize) {
  std::memset(info, 0, sizeof *info);
  // Sizes are clamped to 32 bits. Example: a 5 GB member reports 4294967295.
  info->originalSize = uint32_t(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  info->compressedSize = uint32_t(compressedSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : compressedSize);
  // The name is cut to the field's size less one byte; the memset above leaves that byte as the
  // terminator.
  const size_t n = name.size() < sizeof info->fileName - 1 ? name.size() : sizeof info->fileName - 1;
  std::memcpy(info->fileName, name.data(), n);
}

ArchiveHandle OpenListing(IArchiveSystem& archives, const char* path, uint32_t formats) {
  OpenedArchive archive;
  if (!OpenArchiveFile(archives, path, formats, archive)) return 0;
  Listing listing;
  // The archive is read before the mutex is taken, so other handles are not blocked while it is
  // read. Only names and sizes are kept; the opened file is a local of this call.
  listing.members = ListMembers(*archive.reader);
  std::lock_guard<std::mutex> lock(gate);
  const ArchiveHandle handle = ++lastHandle;
  listings.emplace(handle, std::move(listing));
  return handle;
}

int32_t FindFirstListed(ArchiveHandle handle, const char* wildcard, ArchiverInfo* info) {
  std::lock_guard<std::mutex> lock(gate);
  auto it = listings.find(handle);
  if (it == listings.end() || info == nullptr) return ArchiverNoMore;
  it->second.cursor = 0;
  // A null wildcard is stored as empty, which matches every name.
  it->second.wildcard = wildcard ? wildcard : "";
  return NextMatch(it->second, info);
}

int32_t FindNextListed(ArchiveHandle handle, ArchiverInfo* info) {
  std::lock_guard<std::mutex> lock(gate);
  auto it = listings.find(handle);
  if (it == listings.end() || info == nullptr) return ArchiverNoMore;
  return NextMatch(it->second, info);
}

int32_t CloseListing(ArchiveHandle handle) {
  std::lock_guard<std::mutex> lock(gate);
  // Answers 0 when the handle existed and -1 when it was unknown.
  return listings.erase(handle) == 1 ? 0 : -1;
}
