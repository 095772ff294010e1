#pragma once
// What an lha header says about the character set of its member's name.
// libarchive reads a name as the reader asks unless the header carries a
// code-page extension (0x46) or a UTF-16 name or folder (0x44, 0x45): then
// it converts the name from that code page or from UTF-16 itself, and only
// the header tells which happened.
#include <cstddef>
#include <cstdint>

enum class LhaNames {
  Stored,     // no such extension (or not a header of level 0 to 3)
  Converted,  // a code-page or UTF-16 name extension
  CutShort,   // the extensions run past the bytes given
};
// What the header whose bytes begin at header (size bytes available: the
// header and what follows it) says of its member's name.
LhaNames LhaHeaderNames(const uint8_t* header, size_t size);
