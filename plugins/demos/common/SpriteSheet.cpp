/*
 * Runs the host's sheet, array and table entries in that order, and deletes the array at the end.
 */
#include "plugins/demos/common/SpriteSheet.h"

#include <cstring>

SpriteArray* StartSpriteSheet(CallBackTable* host, const char* sheet, int32_t paletteOffset, int32_t count,
                              const int32_t* rows, int32_t* table, size_t words) {
  if (!host || !host->LoadSpriteSheet || !host->NewSprites || !host->BuildSpriteTable) return nullptr;
  if (!host->LoadSpriteSheet(sheet, paletteOffset)) return nullptr;
  SpriteArray* sprites = host->NewSprites(count);
  if (!sprites) return nullptr;
  // The host writes into table, so rows stays untouched for the next start.
  std::memcpy(table, rows, words * sizeof(int32_t));
  host->BuildSpriteTable(sprites, table);
  return sprites;
}

void EndSpriteSheet(CallBackTable* host, SpriteArray*& sprites) {
  if (sprites && host && host->DeleteSprites) host->DeleteSprites(sprites);
  // Cleared so a second end deletes nothing.
  sprites = nullptr;
}
