#include "DisplayText.h"

#include <iconv.h>

#include <cstdint>

namespace {

// Opened at the first conversion, closed at class end.
iconv_t Convert = iconv_t(-1);

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool IsUtf8(const std::string& s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    size_t more = 0;
    uint32_t min = 0, cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= more; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

std::string DisplayText(const std::string& bytes) {
  if (IsAscii(bytes) || !IsUtf8(bytes)) return bytes;
  if (Convert == iconv_t(-1)) Convert = iconv_open("CP932", "UTF-8");
  if (Convert == iconv_t(-1)) return bytes;
  iconv_t convert = Convert;
  iconv(convert, nullptr, nullptr, nullptr, nullptr);
  std::string out(bytes.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* to = out.data();
  size_t outLeft = out.size();
  if (iconv(convert, &in, &inLeft, &to, &outLeft) == size_t(-1) || inLeft != 0) return bytes;
  out.resize(out.size() - outLeft);
  return out;
}

void ReleaseDisplayText() {
  if (Convert != iconv_t(-1)) iconv_close(Convert);
  Convert = iconv_t(-1);
}
