/*
 * Owns the global sprite and Shift-JIS font objects, maps the host's font numbers onto them for
 * two families of text calls, and loads the palette and every font from the resource pack at
 * start-up. The font objects hold nothing until LoadFonts runs and are emptied again by
 * ReleaseFonts.
 */
#include "player/fonts/Fonts.h"

#include <initializer_list>

#include "player/graphics/SpriteSheets.h"
#include "player/screen/Frame.h"

CSpriteFont Font8x8;
CSpriteFont Font8x16;
CSpriteFont Font6x8;
CKanjiFont Kanji6x6;
CKanjiFont Kanji4x7;
CKanjiFont Kanji3x6;
CKanjiFont Kanji6x12;
CKanjiFont Kanji5x10;

namespace {

// Numbers 1 ... 3 pick a sprite font; null sends the caller on to the Shift-JIS fonts.
const CSpriteFont* SpriteFontByNumber(int32_t font) {
  switch (font) {
    case 1:
      return &Font8x8;
    case 2:
      return &Font8x16;
    case 3:
      return &Font6x8;
    default:
      return nullptr;
  }
}

// Only number 4 picks the 4 x 7 font; 0, negative numbers and anything above 4 fall to the 6 x 6.
const CKanjiFont& PutTextKanji(int32_t font) { return font == 4 ? Kanji4x7 : Kanji6x6; }

}  // namespace

int32_t PutTextByNumber(int32_t x, int32_t y, const char* text, int32_t font) {
  if (!text) return 0;
  if (const CSpriteFont* f = SpriteFontByNumber(font)) return f->PutText(x, y, text);
  return PutTextKanji(font).PutText(x, y, text, PutTextKanjiColour);
}

int32_t PutTextToByNumber(uint8_t* pixel, const char* text, int32_t font) {
  if (!text) return 0;
  if (const CSpriteFont* f = SpriteFontByNumber(font)) return f->PutTextTo(pixel, text);
  return PutTextKanji(font).PutTextTo(pixel, text, PutTextKanjiColour);
}

const CKanjiFont& KanjiFontByNumber(int32_t font) {
  switch (font) {
    case 1:
      return Kanji5x10;
    case 2:
      return Kanji4x7;
    case 3:
      return Kanji3x6;
    case 4:
      return Kanji6x6;
    default:
      return Kanji6x12;
  }
}

int32_t PutKanjiTextByNumber(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font) {
  return text ? KanjiFontByNumber(font).PutText(x, y, text, colour) : 0;
}

int32_t PutKanjiTextToByNumber(uint8_t* pixel, const char* text, int32_t colour, int32_t font) {
  return text ? KanjiFontByNumber(font).PutTextTo(pixel, text, colour) : 0;
}

int32_t PutKanjiTabTextByNumber(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font) {
  return text ? KanjiFontByNumber(font).PutTabText(x, y, text, colour) : 0;
}

bool BuildPalette(IResourceEntries& pack) {
  CSprite colours;
  // Colour entries take 4 bytes each, so colour 16 starts 64 bytes into the palette; this picture
  // is dropped when the local sprite goes out of scope.
  const bool high = colours.LoadFromPack(pack, 32, Frame.palette + 16 * 4, 0, 240) != 0;
  // Both loads are always tried, each one computed before the results are combined.
  const bool low = SourceBitmap(SkinSheetBitmap)->LoadFromPack(pack, 0, Frame.palette, 0, 16) != 0;
  return high && low;
}

int32_t LoadFonts(IResourceEntries& pack) {
  int32_t loaded = 0;
  // Each load answers 1 or 0, so the sum counts successes, at most 9. Font8x8 advances 8, and its
  // line advance of 0 takes the cell height.
  loaded += Font8x8.Load(pack, 0, 8, 8, 0, 32, 3, 8, 0);
  loaded += Font8x16.Load(pack, 1, 8, 16, 0, 32, 3, 8, 0);
  loaded += Kanji6x6.LoadPlane(pack, 4, 6, 6, CKanjiFont::HasHalf, 0, 32, 65);
  loaded += Kanji4x7.LoadFromSheet(pack, 5, 33, 4, 7, 1, 0);
  loaded += Kanji3x6.LoadFromSheet(pack, 14, 33, 3, 6, 1, 0);
  loaded +=
      Kanji6x12.LoadPlane(pack, 6, 6, 12, CKanjiFont::HasHalf | CKanjiFont::HasBlockA | CKanjiFont::HasBlockB,
                          0, 0, CKanjiFont::HalfGlyphs);
  loaded += Kanji5x10.LoadPlane(pack, 8, 5, 10, CKanjiFont::HasHalf, 0, 0, CKanjiFont::HalfGlyphs);
  // Plane 1 must match plane 0's 5 x 10 size if plane 0 loaded; with Half not flagged, block A
  // starts at the plane's first byte.
  loaded += Kanji5x10.LoadPlane(pack, 9, 5, 10, CKanjiFont::HasBlockA | CKanjiFont::HasBlockB, 1, 0,
                                CKanjiFont::HalfGlyphs);
  loaded += Font6x8.Load(pack, 12, 6, 8, 134, 32, 3, 6, 0);
  // Set whether or not any load succeeded.
  Frame.paletteChanged = 1;
  return loaded;
}

void ReleaseFonts() {
  for (CSpriteFont* f : {&Font8x8, &Font8x16, &Font6x8}) f->Release();
  for (CKanjiFont* f : {&Kanji6x6, &Kanji4x7, &Kanji3x6, &Kanji6x12, &Kanji5x10}) f->Release();
}
