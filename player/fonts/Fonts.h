#pragma once
// The player's eight text fonts, the host services' choice among them by
// number, and the two start-up calls that build the palette and load the
// fonts from the resource pack.
#include <cstdint>

#include "player/fonts/CKanjiFont.h"
#include "player/fonts/CSpriteFont.h"

class IResourceEntries;

extern CSpriteFont Font8x8;   // pack entry 0
extern CSpriteFont Font8x16;  // entry 1
extern CSpriteFont Font6x8;   // entry 12, palette offset 134
extern CKanjiFont Kanji6x6;   // entry 4, codes 32 ... 96
extern CKanjiFont Kanji4x7;   // entry 5 (sheet)
extern CKanjiFont Kanji3x6;   // entry 14 (sheet)
extern CKanjiFont Kanji6x12;  // entry 6
extern CKanjiFont Kanji5x10;  // entries 8 and 9

// Palette index of the Shift-JIS fonts behind PutText.
constexpr int32_t PutTextKanjiColour = 26;

// PutText's fonts: 1 8 x 8, 2 8 x 16, 3 6 x 8 (sprite fonts, their own
// colours), 4 the 4 x 7 and any other number the 6 x 6 Shift-JIS font (in
// palette index 26). A null text draws nothing. -> 0.
int32_t PutTextByNumber(int32_t x, int32_t y, const char* text, int32_t font);
int32_t PutTextToByNumber(uint8_t* pixel, const char* text, int32_t font);
// PutKanjiText's fonts: 1 5 x 10, 2 4 x 7, 3 3 x 6, 4 6 x 6, other 6 x 12.
const CKanjiFont& KanjiFontByNumber(int32_t font);
int32_t PutKanjiTextByNumber(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font);
int32_t PutKanjiTextToByNumber(uint8_t* pixel, const char* text, int32_t colour, int32_t font);
int32_t PutKanjiTabTextByNumber(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font);

// Start-up, palette: colours 16 ... 255 are the first 240 colour entries of
// pack entry 32, colours 0 ... 15 the first 16 of entry 0, whose picture
// stays loaded as source bitmap 48. False when either bitmap is missing
// (the colours it would give stay as they were).
bool BuildPalette(IResourceEntries& pack);
// Start-up, fonts in the player's order (8 x 8, 8 x 16, 6 x 6, 4 x 7,
// 3 x 6, 6 x 12, 5 x 10, 6 x 8); a font whose entry is missing stays empty.
// Marks the palette changed. Answers how many of the nine loads succeeded.
int32_t LoadFonts(IResourceEntries& pack);
// At exit: every glyph and plane released.
void ReleaseFonts();
