#include "platform/archive/LhaHeader.h"

#include "ByteOrder.h"

namespace {

constexpr uint8_t ExtUtf16Name = 0x44;
constexpr uint8_t ExtUtf16Folder = 0x45;
constexpr uint8_t ExtCodePage = 0x46;

}  // namespace

LhaNames LhaHeaderNames(const uint8_t* header, size_t size) {
  // Base header: method "-xxx-" at 2, level at 20; where the chain of
  // extensions begins and how wide its size words are depends on the level.
  if (header == nullptr || size < 22) return LhaNames::CutShort;
  if (header[2] != '-' || header[6] != '-') return LhaNames::Stored;
  size_t at;
  unsigned word;
  switch (header[20]) {
    case 1:  // name length at 21, then name, CRC-16, OS
      at = 22 + size_t(header[21]) + 3;
      word = 2;
      break;
    case 2:  // CRC-16 at 21, OS at 23
      at = 24;
      word = 2;
      break;
    case 3:  // CRC-16, OS, the header's size at 24
      at = 28;
      word = 4;
      break;
    default:  // level 0 has no extensions
      return LhaNames::Stored;
  }
  // Each size word counts the extension after it (type and data) and the
  // next size word; 0 ends the chain.
  for (;;) {
    if (at > size || size - at < word) return LhaNames::CutShort;
    const uint32_t next = word == 2 ? ReadLe16(header + at) : ReadLe32(header + at);
    if (next == 0 || next < word + 1) return LhaNames::Stored;
    if (next > size - at) return LhaNames::CutShort;
    const uint8_t type = header[at + word];
    const size_t dataSize = next - word - 1;
    if ((type == ExtUtf16Name || type == ExtUtf16Folder) && dataSize > 0) return LhaNames::Converted;
    if (type == ExtCodePage && dataSize == 4) return LhaNames::Converted;
    at += next;
  }
}
