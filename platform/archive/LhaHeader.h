#pragma once
// What an lha header says about the character set of its member's name.
// libarchive reads a name as the reader asks unless the header carries a
// code-page extension (0x46) or a UTF-16 name or folder (0x44, 0x45): then
// it converts the name from that code page or from UTF-16 itself, and only
// the header tells which happened.
#include <cstddef>
#include <cstdint>

// True when the header whose bytes begin at header (size bytes available,
// the header and what follows it) has a code-page or UTF-16 name
// extension; false for one without, and for bytes that are not a header of
// level 0 to 3 or whose extensions run past size.
bool LhaNameIsConverted(const uint8_t* header, size_t size);
