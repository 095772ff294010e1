#include "base/TextLines.h"

#include <cstring>
#include <vector>

#include "base/TextHelpers.h"

void ForEachTextLine(const uint8_t* data, size_t size, size_t maxLength,
                     const std::function<bool(char* line)>& line) {
  if (!data || maxLength == 0) return;
  std::vector<char> piece(maxLength + 1);
  size_t pos = 0;
  while (pos < size) {
    const void* nl = std::memchr(data + pos, '\n', size - pos);
    size_t end = nl ? size_t(static_cast<const uint8_t*>(nl) - data) : size;
    size_t next = nl ? end + 1 : size;
    if (nl && end > pos && data[end - 1] == '\r') --end;  // files written on Windows
    do {
      size_t n = end - pos < maxLength ? end - pos : maxLength;
      std::memcpy(piece.data(), data + pos, n);
      piece[n] = 0;
      pos += n;
      if (!line(piece.data())) return;
    } while (pos < end);
    pos = next;
  }
}

size_t CopyWholeChars(char* out, size_t size, const char* text, size_t length) {
  if (!out || size == 0) return 0;
  size_t used = 0;
  if (text) {
    const size_t room = size - 1;
    while (used < length && text[used]) {
      const bool pair =
          IsLeadByte(static_cast<unsigned char>(text[used])) && used + 1 < length && text[used + 1] != 0;
      const size_t n = pair ? 2 : 1;
      if (used + n > room) break;
      std::memcpy(out + used, text + used, n);
      used += n;
    }
  }
  out[used] = 0;
  return used;
}
