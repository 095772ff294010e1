#include "DisplayText.h"

#include <iconv.h>

#include <cstdint>

#include "base/TextHelpers.h"

namespace {

// Opened at the first conversion, closed at class end.
iconv_t Convert = iconv_t(-1);

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// The length of the valid UTF-8 in s: all of it, or, when the text may be
// cut, all but an unfinished last character. npos when it is not UTF-8.
size_t Utf8Length(const std::string& s, TextEnd end) {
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
      return std::string::npos;
    }
    for (size_t k = 1; k <= more; ++k) {
      if (i + k >= n) return end == TextEnd::MayBeCut ? i : std::string::npos;
      if ((p[i + k] & 0xC0) != 0x80) return std::string::npos;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::string::npos;
    i += more + 1;
  }
  return n;
}

bool BeginsNoCharacter(unsigned char c) { return c == 0x80 || c >= 0xFD; }

// Shift-JIS as the fonts pair it (a lead byte takes the byte after it),
// but a byte that begins no character stands for itself as '?'.
std::string Cp932Shown(const std::string& s, TextEnd end) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (BeginsNoCharacter(c)) {
      out += '?';
      ++i;
    } else if (IsLeadByte(c) && i + 1 < s.size() && s[i + 1] != 0) {
      out.append(s, i, 2);
      i += 2;
    } else if (IsLeadByte(c) && i + 1 == s.size() && end == TextEnd::MayBeCut) {
      break;  // the cut went through the character
    } else {
      out += char(c);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string DisplayText(const std::string& bytes, TextEnd end) {
  if (IsAscii(bytes)) return bytes;
  const size_t length = Utf8Length(bytes, end);
  if (length == std::string::npos) return Cp932Shown(bytes, end);
  const std::string utf8 = bytes.substr(0, length);
  // Only the unfinished end is not ASCII: nothing says it is UTF-8.
  if (IsAscii(utf8)) return Cp932Shown(bytes, end);
  if (Convert == iconv_t(-1)) Convert = iconv_open("CP932", "UTF-8");
  if (Convert == iconv_t(-1)) return Cp932Shown(bytes, end);
  iconv_t convert = Convert;
  iconv(convert, nullptr, nullptr, nullptr, nullptr);
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = out.data();
  size_t outLeft = out.size();
  if (iconv(convert, &in, &inLeft, &to, &outLeft) == size_t(-1) || inLeft != 0) return Cp932Shown(bytes, end);
  out.resize(out.size() - outLeft);
  return out;
}

void ReleaseDisplayText() {
  if (Convert != iconv_t(-1)) iconv_close(Convert);
  Convert = iconv_t(-1);
}
