/*
 * Loads a pack's header and directory into memory once, then answers every entry query from those
 * bytes through GetEntry. Reads go through OpenData, which prefers a loose file named like the
 * entry and otherwise reopens the pack and seeks to base plus offset. ReadEntry copies that data
 * into a new block, while OpenEntry hands over the positioned stream. Until Open succeeds, Count
 * is 0 and every index is refused.
 */
#include "player/resources/ResourcePack.h"

#include <unistd.h>

#include <cstring>

#include "base/BoundedFile.h"
#include "base/ByteView.h"

namespace {

constexpr char kMagic[9] = "TrelPack";  // with its zero byte
constexpr size_t kLongestPath = 255;

// Refuses names that could reach outside the working directory: any '/' or '\', "." and "..", and
// empty or null names.
bool PlainName(const char* name) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\") == nullptr;
}

// Opens the entry's loose file when it has one.
bool OpenLoose(const char* name, CBoundedFile& file) {
  return PlainName(name) && file.Open(name, FileLimit::Pack);
}

}  // namespace

int32_t CResourcePack::Open(const char* path) {
  path_.clear();
  directory_.clear();
  if (!path || std::strlen(path) > kLongestPath) return 0;
  CBoundedFile file;
  uint8_t header[HeaderSize];
  if (!file.Open(path, FileLimit::Pack) || !file.Read(header, sizeof header)) return 0;
  // The magic is compared together with its zero byte, and the version at byte 12 must be 1.
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || int32_t(ReadLe32(header + 12)) != 1) return 0;
  const int64_t count = int32_t(ReadLe32(header + 16));
  // Computed in 64 bits so a large count cannot overflow: a count of 3 needs 32 + 3 * 32 = 128
  // bytes, and the file must hold them all.
  const int64_t bytes = HeaderSize + count * EntrySize;
  if (count < 0 || uint64_t(bytes) > file.Size()) return 0;
  std::vector<uint8_t> directory(static_cast<size_t>(bytes));
  std::memcpy(directory.data(), header, sizeof header);
  if (!file.Read(directory.data() + HeaderSize, directory.size() - HeaderSize)) return 0;
  path_ = path;
  directory_ = std::move(directory);
  return 1;
}

int32_t CResourcePack::Count() const {
  return directory_.empty() ? 0 : int32_t(ReadLe32(directory_.data() + 16));
}

bool CResourcePack::GetEntry(int index, Entry& entry) const {
  if (index < 0 || index >= Count()) return false;
  const uint8_t* p = directory_.data() + HeaderSize + size_t(index) * EntrySize;
  entry.flags = p[0];
  entry.offset = int32_t(ReadLe32(p + 4));
  entry.size = int32_t(ReadLe32(p + 8));
  const char* name = reinterpret_cast<const char*>(p + 12);
  // A name that fills all 20 bytes without a terminator yields null, which makes the entry invalid
  // for every caller.
  entry.name = std::memchr(name, 0, NameSize) ? name : nullptr;
  return entry.name != nullptr;
}

std::string CResourcePack::Name(int index) const {
  Entry entry;
  return GetEntry(index, entry) ? entry.name : "";
}

bool CResourcePack::Stored(int index) const {
  Entry entry;
  return GetEntry(index, entry) && (entry.flags & EntryStored);
}

int32_t CResourcePack::Size(int index) const {
  Entry entry;
  return GetEntry(index, entry) ? entry.size : 0;
}

int32_t CResourcePack::HasLooseFile(const char* name) const {
  CBoundedFile file;
  return OpenLoose(name, file) ? 1 : 0;
}

bool CResourcePack::OpenData(int index, CBoundedFile& file, int32_t& length) const {
  Entry entry;
  if (!GetEntry(index, entry)) return false;
  if (OpenLoose(entry.name, file)) {
    length = int32_t(file.Size());  // the opener's limit keeps it in range
    return true;
  }
  if (!(entry.flags & EntryStored) || entry.size < 0 || !file.Open(path_.c_str(), FileLimit::Pack))
    return false;
  // The signed 16-bit base at byte 10 may be negative: a base of -32 and an offset of 100 put the
  // data at 68.
  const int16_t base = ReadLeSigned16(directory_.data() + 10);
  const int64_t position = int64_t(base) + entry.offset;
  // Both terms are non-negative and fit in 32 bits, so the unsigned sum cannot wrap before the
  // comparison.
  if (position < 0 || uint64_t(position) + uint64_t(entry.size) > file.Size()) return false;
  if (::lseek(file.Fd(), off_t(position), SEEK_SET) != off_t(position)) return false;
  length = entry.size;
  return true;
}

uint8_t* CResourcePack::ReadEntry(int index, int32_t* length) {
  if (length) *length = 0;
  CBoundedFile file;
  int32_t n = 0;
  if (!OpenData(index, file, n)) return nullptr;
  auto* block = new uint8_t[size_t(n) + 1];  // never a zero-length allocation
  if (!file.Read(block, size_t(n))) {
    delete[] block;
    return nullptr;
  }
  if (length) *length = n;
  return block;
}

FILE* CResourcePack::OpenEntry(int index, int32_t* length) {
  if (length) *length = 0;
  CBoundedFile file;
  int32_t n = 0;
  if (!OpenData(index, file, n)) return nullptr;
  FILE* stream = file.ReleaseAsStream();
  if (stream && length) *length = n;
  return stream;
}
