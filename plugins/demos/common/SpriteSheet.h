#pragma once
// The class start and end of a demo class whose sprites come from one
// sheet bitmap:
//
//   Sprites = StartSpriteSheet(Host, "statusline.bmp", 16, 48, &SpriteRows[0][0], &Table[0][0], words);
//   ...
//   EndSpriteSheet(Host, Sprites);  // also after a refused start
#include <cstddef>
#include <cstdint>

#include "CallBackTable.h"

// Loads the sheet with that palette offset, makes an array of count sprites
// and builds them from a fresh copy of the rows into table (words int32
// values; the host writes into the table it is given). Null, keeping
// nothing, when the host lacks an entry or a step fails.
SpriteArray* StartSpriteSheet(CallBackTable* host, const char* sheet, int32_t paletteOffset, int32_t count,
                              const int32_t* rows, int32_t* table, size_t words);
// Deletes the array a start made (nothing without one) and forgets it.
void EndSpriteSheet(CallBackTable* host, SpriteArray*& sprites);
