#include "tools/mkpack/PackFile.h"

#include <cstring>

#include "base/BoundedFile.h"

namespace {

constexpr size_t HeaderSize = 32, EntrySize = 32;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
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
    std::memcpy(d + 12, e.name.c_str(), std::min<size_t>(e.name.size(), 19));
    // d is invalidated by the insert below, so it is written first.
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

bool PackReader::Open(const std::string& file, std::string* error) {
  path = file;
  entries.clear();
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadBoundedFile(file.c_str(), FileLimit::Pack, bytes, &why)) {
    if (error) *error = why;
    return false;
  }
  auto fail = [&](const char* what) {
    if (error) *error = file + ": " + what;
    entries.clear();
    return false;
  };
  if (bytes.size() < HeaderSize || std::memcmp(bytes.data(), "TrelPack", 9) != 0 || Get32(&bytes[12]) != 1) {
    return fail("not a resource pack");
  }
  const int64_t base = int16_t(bytes[10] | bytes[11] << 8);
  const uint32_t count = Get32(&bytes[16]);
  if (count > (bytes.size() - HeaderSize) / EntrySize) return fail("directory past the end");
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* d = &bytes[HeaderSize + EntrySize * i];
    Entry e;
    const char* name = reinterpret_cast<const char*>(d + 12);
    const size_t length = strnlen(name, 20);
    if (length == 20) return fail("entry name without terminator");
    e.name.assign(name, length);
    e.stored = d[0] & 1;
    e.offset = base + Get32(d + 4);
    e.size = int32_t(Get32(d + 8));
    if (e.stored && (e.offset < 0 || e.size < 0 || uint64_t(e.offset) + uint64_t(e.size) > bytes.size())) {
      return fail("entry data past the end");
    }
    entries.push_back(e);
  }
  return true;
}

uint8_t* PackReader::ReadEntry(int index, int32_t* length) {
  int32_t size = 0;
  FILE* f = OpenEntry(index, &size);
  if (!f) return nullptr;
  if (length) *length = size;
  uint8_t* block = new uint8_t[size_t(size) + 1];
  const bool ok = std::fread(block, 1, size_t(size), f) == size_t(size);
  std::fclose(f);
  if (!ok) {
    delete[] block;
    return nullptr;
  }
  return block;
}

FILE* PackReader::OpenEntry(int index, int32_t* length) {
  if (index < 0 || index >= Count() || !entries[size_t(index)].stored) return nullptr;
  const Entry& e = entries[size_t(index)];
  FILE* f = OpenBoundedStream(path.c_str(), FileLimit::Pack);
  if (!f) return nullptr;
  if (std::fseek(f, long(e.offset), SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  if (length) *length = e.size;
  return f;
}
