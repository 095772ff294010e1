#pragma once
// Numbers as the song texts write them, saturating at the int32 range
// instead of overflowing.
#include <cstdint>

// A run of decimal digits at p (none: 0); p moves past them.
int32_t ReadDigits(const char*& p);
// As C's atoi: blanks (space, tab, LF, CR, VT, FF), an optional sign, then
// digits; saturated.
int32_t SaturatingAtoi(const char* p);
// As scanf's "%i": white space, sign, then "0x" hexadecimal, a leading 0
// octal or decimal. False (value untouched) when no number is there; p
// moves past what was read.
bool ReadScanfInteger(const char*& p, int32_t& value);
