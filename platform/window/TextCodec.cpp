/*
 * Converts Shift-JIS text to UTF-8 with iconv in 256-byte chunks, replacing each byte that does
 * not convert with '?'.
 */
#include <iconv.h>

#include <cerrno>

#include <string>

#include "platform/window/WindowSystem.h"

std::string ShiftJisToUtf8(const char* text) {
  if (!text) return {};
  std::string in(text), out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  // When the system has no CP932 converter, the input is returned unchanged.
  if (cd == iconv_t(-1)) return in;
  char* src = in.data();
  size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, size_t(dst - buffer));
    // E2BIG only means the chunk filled up; iconv has already advanced src, so the loop just
    // continues.
    if (r == size_t(-1) && errno != E2BIG) {
      // A byte that is no character: shown as '?', the rest goes on.
      out += '?';
      ++src;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}
