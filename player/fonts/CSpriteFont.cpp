/*
 * Cuts a sheet bitmap into a grid of run-length glyphs for codes 33 ... 128 and draws a string by
 * stepping a frame address one advance per byte. Load must succeed before any glyph draws, and
 * Release empties every glyph and zeroes both advances.
 */
#include "player/fonts/CSpriteFont.h"

#include "player/screen/Frame.h"

int32_t CSpriteFont::Load(IResourceEntries& pack, int32_t entry, int32_t cellWidth, int32_t cellHeight,
                          int32_t paletteOffset, int32_t cellsPerRow, int32_t rows, int32_t advanceIn,
                          int32_t lineAdvanceIn) {
  CSprite sheet;
  if (!sheet.LoadFromPack(pack, entry, nullptr, paletteOffset, 0)) return 0;
  // The advance also spaces the cells on the sheet: Font8x8 reads 32 cells of 8 x 8 per row, in 3
  // rows, from x = c * 8 and y = r * 8.
  advance = advanceIn > 0 ? advanceIn : cellWidth;
  lineAdvance = lineAdvanceIn > 0 ? lineAdvanceIn : cellHeight;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < cellsPerRow; ++c) {
      const int64_t index = int64_t(r) * cellsPerRow + c;
      // Past 96 glyphs the row stops; glyphs outside rows x cellsPerRow keep what they held.
      if (index >= GlyphCount) break;
      const int64_t x = int64_t(c) * advance, y = int64_t(r) * lineAdvance;
      if (x + cellWidth > sheet.width || y + cellHeight > sheet.height) {
        glyphs[index].Release();  // a cell past the sheet: no glyph
        continue;
      }
      const int32_t rect[4] = {int32_t(x), int32_t(y), int32_t(x + cellWidth), int32_t(y + cellHeight)};
      // Offset 0, because the sheet's pixels already carry the palette offset given to
      // LoadFromPack.
      glyphs[index].Encode(sheet, rect, 0);
    }
  }
  return 1;
}

int32_t CSpriteFont::PutText(int32_t x, int32_t y, const char* text) const {
  // Coordinates wrap to 16 bits before the lookup.
  uint8_t* pixel = Frame.PixelAt(int16_t(x), int16_t(y));
  if (!pixel) return 0;
  return PutTextTo(pixel, text);
}

int32_t CSpriteFont::PutTextTo(uint8_t* pixel, const char* text) const {
  if (!text) return 0;
  intptr_t at = reinterpret_cast<intptr_t>(pixel);
  // Bytes without a glyph, such as the space, still move the address.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, at += advance) {
    if (*p >= FirstCode && *p < FirstCode + GlyphCount) {
      glyphs[*p - FirstCode].DrawTo(reinterpret_cast<uint8_t*>(at));
    }
  }
  return 0;
}

void CSpriteFont::Release() {
  for (CSprite& glyph : glyphs) glyph.Release();
  advance = 0;
  lineAdvance = 0;
}
