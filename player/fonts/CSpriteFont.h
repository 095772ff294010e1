#pragma once
// A text font of 96 run-length glyphs in their own colours, for the
// character codes 33 ... 128, cut from a sheet in the resource pack.
#include <cstdint>

#include "player/graphics/CSprite.h"

class IResourceEntries;

class CSpriteFont {
 public:
  static constexpr int32_t FirstCode = 33;
  static constexpr int32_t GlyphCount = 96;

  // Reads the sheet of a pack entry with the palette offset; glyph
  // r * cellsPerRow + c is the cell at (c * advance, r * lineAdvance) of
  // cellWidth x cellHeight (advance and line advance of 0 or less mean the
  // cell's size). 1 when the sheet was read; 0 leaves the font as it was.
  int32_t Load(IResourceEntries& pack, int32_t entry, int32_t cellWidth, int32_t cellHeight,
               int32_t paletteOffset, int32_t cellsPerRow, int32_t rows, int32_t advance,
               int32_t lineAdvance);
  // PutTextTo at frame pixel (x, y), x and y taken as 16-bit signed values;
  // a y outside the row table draws nothing.
  int32_t PutText(int32_t x, int32_t y, const char* text) const;
  // Each byte up to the terminator: codes 33 ... 128 draw their glyph at the
  // address, then every byte moves the address right by the advance. -> 0.
  int32_t PutTextTo(uint8_t* pixel, const char* text) const;
  void Release();

  const CSprite& Glyph(int32_t index) const { return glyphs[index]; }
  int32_t Advance() const { return advance; }
  int32_t LineAdvance() const { return lineAdvance; }

 private:
  CSprite glyphs[GlyphCount];
  int32_t advance = 0;
  int32_t lineAdvance = 0;
};
