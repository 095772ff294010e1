#pragma once
// Bounded copies of text into a buffer of size bytes: at most size - 1 bytes
// of text go in, up to the text's terminator or length bytes of it, and the
// copy is always terminated (nothing is written when out is null or size is
// 0). A null text counts as "". Each returns the bytes of text copied.
// A text that may not fit is cut at a whole character (CopyWholeChars); a
// text held in an array goes into a field the compiler checks is large
// enough (CopyToField).
//
// Inline, so plug-ins that link none of base can use them too.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/TextHelpers.h"

// Byte by byte: a longer text is cut wherever the room ends.
inline size_t CopyText(char* out, size_t size, const char* text, size_t length = SIZE_MAX) {
  if (!out || size == 0) return 0;
  size_t used = 0;
  if (text)
    while (used < length && used + 1 < size && text[used] != 0) ++used;
  if (used > 0) std::memcpy(out, text, used);
  out[used] = 0;
  return used;
}

// As CopyText, with every byte after the text zero: the fixed-size name
// fields of the shared records.
inline size_t CopyTextPadded(char* out, size_t size, const char* text, size_t length = SIZE_MAX) {
  const size_t used = CopyText(out, size, text, length);
  if (out && size > used) std::memset(out + used, 0, size - used);
  return used;
}

// A text held in a char array into a fixed-size field of a record, every
// byte after the text zero. The field holds any text the array can, or the
// compiler refuses the copy: nothing is ever cut (the names and titles the
// readers take from their files' records into the shared records).
template <size_t FieldSize, size_t TextSize>
inline size_t CopyToField(char (&field)[FieldSize], const char (&text)[TextSize]) {
  static_assert(TextSize <= FieldSize, "the field is too small for the text");
  return CopyTextPadded(field, FieldSize, text, TextSize);
}

// What a whole-character copy does with a lead byte whose trail byte is
// missing because the text (or its length) ends after it.
enum class HalfChar { Keep, Drop };

// Whole Shift-JIS characters: the copy is cut before a two-byte character
// that does not fit whole. half says whether a lead byte without its trail
// byte is copied as one byte or ends the copy.
inline size_t CopyWholeChars(char* out, size_t size, const char* text, size_t length,
                             HalfChar half = HalfChar::Keep) {
  if (!out || size == 0) return 0;
  size_t used = 0;
  if (text) {
    const size_t room = size - 1;
    while (used < length && text[used] != 0) {
      const bool lead = IsLeadByte(static_cast<unsigned char>(text[used]));
      const bool pair = lead && used + 1 < length && text[used + 1] != 0;
      if (lead && !pair && half == HalfChar::Drop) break;
      const size_t n = pair ? 2 : 1;
      if (used + n > room) break;
      std::memcpy(out + used, text + used, n);
      used += n;
    }
  }
  out[used] = 0;
  return used;
}
inline size_t CopyWholeChars(char* out, size_t size, const char* text, HalfChar half = HalfChar::Keep) {
  return CopyWholeChars(out, size, text, SIZE_MAX, half);
}
