#pragma once
// The 64 source bitmaps the player cuts sprites from, the sprite arrays
// plug-ins hold, and the sprite tables that fill them.
#include <cstdint>

#include "player/graphics/CSprite.h"

constexpr int32_t SourceBitmapCount = 64;
// The shared sheet that LoadSpriteSheet fills and CutSprite reads.
constexpr int32_t SharedSheetBitmap = 63;
// Pack entry 0 (the 8 x 8 font sheet), kept from start-up.
constexpr int32_t SkinSheetBitmap = 48;

// Null outside 0 ... 63.
CSprite* SourceBitmap(int32_t index);

// A sprite array: an int32 count, then that many sprites. Plug-ins see
// only its address.
struct SpriteArray {
  int32_t count;
};
// A new array of count empty sprites; null for a negative count, more than
// 1 << 20 sprites, or no memory.
SpriteArray* NewSprites(int32_t count);
// Destroys the array and its sprites; null is ignored.
void DeleteSprites(SpriteArray* array);
// Sprite index of the array, or null (null array, index outside).
CSprite* SpriteAt(SpriteArray* array, int32_t index);

// Fills sprites of array from a table of rows of 11 int32 words, read up
// to the first row whose word 0 is negative (at most 4096 rows): word 0
// the sprite, word 1 the kind (0 ... 63 a source bitmap; -3 a colour
// series, -2 a strip series, -1 a rotation series of the row before; other
// kinds skipped). Sprites outside the array and series rows that do not
// follow a source row are skipped. -> 1.
int32_t BuildSprites(const int32_t* rows, SpriteArray* array);
constexpr int32_t SpriteTableRowWords = 11;
constexpr int32_t SpriteTableMaxRows = 4096;
