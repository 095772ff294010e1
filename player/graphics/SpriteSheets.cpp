/*
 * Cuts sprites out of 64 program-wide source bitmaps into sprite arrays. Each array is one
 * allocation holding an int32 count followed by that many CSprite objects, built with placement
 * new and indexed with bounds checks. BuildSprites walks an 11-word table in which a source row
 * encodes one sprite from a rectangle of a source bitmap. The row right after a source row may
 * reuse that bitmap and rectangle for a colour, strip or rotation series.
 */
#include "player/graphics/SpriteSheets.h"

#include <new>

namespace {

CSprite SourceBitmaps[SourceBitmapCount];

// Caps the count so the block size, SpritesOffset plus count times sizeof(CSprite), stays small
// and cannot overflow size_t.
constexpr int32_t MaxSpritesPerArray = 1 << 20;

// The sprites start after the count, aligned for CSprite.
constexpr size_t SpritesOffset =
    (sizeof(SpriteArray) + alignof(CSprite) - 1) / alignof(CSprite) * alignof(CSprite);

CSprite* Sprites(SpriteArray* array) {
  return reinterpret_cast<CSprite*>(reinterpret_cast<unsigned char*>(array) + SpritesOffset);
}

}  // namespace

CSprite* SourceBitmap(int32_t index) {
  return index >= 0 && index < SourceBitmapCount ? &SourceBitmaps[index] : nullptr;
}

SpriteArray* NewSprites(int32_t count) {
  if (count < 0 || count > MaxSpritesPerArray) return nullptr;
  void* block = ::operator new(SpritesOffset + size_t(count) * sizeof(CSprite),
                               std::align_val_t(alignof(CSprite)), std::nothrow);
  if (!block) return nullptr;
  SpriteArray* array = new (block) SpriteArray{count};
  CSprite* sprites = Sprites(array);
  for (int32_t i = 0; i < count; ++i) new (&sprites[i]) CSprite();
  return array;
}

void DeleteSprites(SpriteArray* array) {
  if (!array) return;
  CSprite* sprites = Sprites(array);
  // Each sprite's destructor runs before the block is freed, and the delete passes the same
  // alignment that NewSprites allocated with.
  for (int32_t i = 0; i < array->count; ++i) sprites[i].~CSprite();
  ::operator delete(array, std::align_val_t(alignof(CSprite)));
}

CSprite* SpriteAt(SpriteArray* array, int32_t index) {
  if (!array || index < 0 || index >= array->count) return nullptr;
  return &Sprites(array)[index];
}

namespace {

void TakeExtras(CSprite& sprite, const int32_t* row) {
  sprite.xOffset = row[7];
  sprite.yOffset = row[8];
  sprite.hitWidth = row[9];
  sprite.hitHeight = row[10];
}

}  // namespace

int32_t BuildSprites(const int32_t* table, SpriteArray* array) {
  if (!table) return 1;
  int32_t rect[4] = {};
  const int32_t* previous = nullptr;  // the row before, when it named a source
  for (int32_t i = 0; i < SpriteTableMaxRows; ++i) {
    const int32_t* row = table + size_t(i) * SpriteTableRowWords;
    if (row[0] < 0) break;
    const int32_t kind = row[1];
    if (kind >= 0 && kind < SourceBitmapCount) {
      rect[0] = row[2], rect[1] = row[3];
      // Words 4 and 5 are width and height, and the sum is taken in 64 bits so the exclusive far
      // corner cannot overflow before narrowing: x 10 with width 16 gives rect[2] = 26.
      rect[2] = int32_t(int64_t(row[2]) + row[4]), rect[3] = int32_t(int64_t(row[3]) + row[5]);
      if (CSprite* sprite = SpriteAt(array, row[0])) {
        sprite->Encode(SourceBitmaps[kind], rect, row[6]);
        TakeExtras(*sprite, row);
      }
      previous = row;
      continue;
    }
    const int32_t* source = previous;
    // A series uses up its source row, so a second series row in a row finds no source and is
    // skipped.
    previous = nullptr;
    if (!source || kind < -3 || kind > -1) continue;
    const CSprite& bitmap = SourceBitmaps[source[1]];
    // Series never reach past the array's end.
    const int64_t room = array ? int64_t(array->count) - row[0] : 0;
    if (kind == -3) {  // colour series
      for (int32_t k = 0; k < row[2] && k < room; ++k) {
        CSprite* sprite = SpriteAt(array, int32_t(int64_t(row[0]) + k));
        if (!sprite) continue;
        sprite->Encode(bitmap, rect, int32_t(int64_t(source[6]) + int64_t(k) * row[3]));
        TakeExtras(*sprite, source);
      }
    } else if (kind == -2) {  // strip series
      for (int32_t k = 0; k < row[2] && k < room; ++k) {
        // Each step moves the rectangle right by its own width plus the gap in word 3, so the
        // first sprite of the series is the one after the source: {10, 0, 26, 16} with gap 2
        // becomes {28, 0, 44, 16}.
        const int64_t shift = int64_t(rect[2]) - rect[0] + row[3];
        rect[0] = int32_t(rect[0] + shift), rect[2] = int32_t(rect[2] + shift);
        CSprite* sprite = SpriteAt(array, int32_t(int64_t(row[0]) + k));
        if (!sprite) continue;
        sprite->Encode(bitmap, rect, source[6]);
        TakeExtras(*sprite, source);
      }
    } else {  // rotation series
      CSprite copy;
      copy.Crop(bitmap, rect, source[6]);
      TakeExtras(copy, source);
      for (int32_t k = 0; k < row[3] && k < room; ++k) {
        CSprite* sprite = SpriteAt(array, int32_t(int64_t(row[0]) + k));
        if (!sprite) continue;
        // The angle is the start plus k steps in 256ths of a turn, wrapped: start 64, step 16, k
        // 12 gives 256 & 0xFF = 0.
        copy.RotateEncode(*sprite, 1.0, 1.0, ((row[4] & 0xFF) + k * (row[5] & 0xFF)) & 0xFF);
      }
    }
  }
  return 1;
}
