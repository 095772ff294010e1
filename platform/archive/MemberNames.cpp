/*
 * Converts UTF-8 member names into the single-byte or double-byte encodings the program uses,
 * through iconv with an explicit target charset. It also repairs Shift-JIS names whose 0x5C trail
 * bytes a reader turned into '/'.
 */
#include "platform/archive/MemberNames.h"

#include <iconv.h>

#include <cerrno>

namespace {

bool Convert(const char* to, const std::string& in, std::string& out) {
  out.clear();
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Room for twice the input plus four bytes; a conversion that would need more fails with E2BIG
  // rather than growing the buffer.
  std::string result(in.size() * 2 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = result.data();
  size_t dstLeft = result.size();
  // The second call with null input flushes any pending shift state; srcLeft == 0 rejects a stop
  // partway through the input.
  bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) &&
            iconv(cd, nullptr, nullptr, &dst, &dstLeft) != size_t(-1) && srcLeft == 0;
  iconv_close(cd);
  if (!ok) return false;
  // Trims the unused tail, so the result holds exactly the converted bytes.
  result.resize(result.size() - dstLeft);
  out = std::move(result);
  return true;
}

// The same lead-byte ranges as the text helpers (platform cannot reach
// base/): 0x80..0x9F and 0xE0..0xFF.
bool IsLead(unsigned char c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

}  // namespace

bool Utf8ToCp932(const std::string& utf8, std::string& out) { return Convert("CP932", utf8, out); }

bool Utf8ToLatin1(const std::string& utf8, std::string& out) { return Convert("ISO-8859-1", utf8, out); }

void RestoreTrailBackslashes(std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    // A '/' following a lead byte is restored to 0x5C; for example, bytes 0x95 '/' become 0x95
    // 0x5C.
    if (!IsLead(static_cast<unsigned char>(name[i])) || i + 1 >= name.size()) continue;
    if (name[i + 1] == '/') name[i + 1] = '\\';
    // Skips the trail byte so that a trail byte in the lead range is never read as a new lead.
    ++i;
  }
}
