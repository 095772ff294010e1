/*
 * Parses decimal, octal and hexadecimal integers byte by byte. Magnitude builds the digits in 64
 * bits and pins them at INT32_MAX + 1, so a minus sign can still reach INT32_MIN, and Saturate
 * then clamps the signed result into int32.
 */
#include "plugins/loaders/common/NumberText.h"

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}
int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }
// Digits of base at p, magnitude capped just past the int32 range.
int64_t Magnitude(const char*& p, int base) {
  int64_t v = 0;
  for (int d; (d = DigitValue(*p, base)) >= 0; ++p) {
    v = v * base + d;
    // The cap keeps v * base inside int64 for any number of digits; "99999999999" stays
    // 2147483648, which gives INT32_MAX unsigned and exactly INT32_MIN when negated.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  return v;
}
}  // namespace

int32_t ReadDigits(const char*& p) {
  if (!IsDigit(*p)) return 0;
  return Saturate(Magnitude(p, 10));
}

int32_t SaturatingAtoi(const char* p) {
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const int64_t v = Magnitude(p, 10);
  return Saturate(negative ? -v : v);
}

bool ReadScanfInteger(const char*& text, int32_t& value) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int base = 10;
  // Hexadecimal only when a hex digit follows "0x"; otherwise "0x" reads as octal 0 and leaves p
  // on the 'x'.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  if (DigitValue(*p, base) < 0) return false;
  const int64_t v = Magnitude(p, base);
  value = Saturate(negative ? -v : v);
  text = p;
  return true;
}
