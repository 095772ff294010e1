#pragma once
// Host text drawn only where it fits. The host's text entries do not clip,
// so a class asks here first: the box a text covers follows from the
// font's advances (sprite fonts one advance a byte; Shift-JIS fonts a lead
// byte 0x80 ... 0x9F or 0xE0 ... 0xFF and the next byte form one
// full-width character), and the text is drawn only when that whole box
// lies in the frame.
//
//   PutTextFitted(table, view, x, y, "SPECTRUM:4410HZ", 0);
//   PutKanjiTextFitted(table, view, x + 8, y, message, 27, 1);
#include <cstdint>

#include "CallBackTable.h"
#include "FrameView.h"
#include "base/TextHelpers.h"

struct TextFont {
  int32_t halfAdvance;  // pixels per byte (sprite fonts) or half-width character
  int32_t fullAdvance;  // pixels per full-width character (Shift-JIS fonts)
  int32_t height;
  bool shiftJis;
};

// The font PutText / PutTextTo draw for a font number.
TextFont PutTextFont(int32_t font);
// The font PutKanjiText / PutKanjiTextTo / PutKanjiTabText draw.
TextFont KanjiTextFont(int32_t font);

// Pixels from the text's start to the end of its last character.
int64_t TextWidth(const char* text, const TextFont& font);
bool TextFits(const FrameView& view, int32_t x, int32_t y, const char* text, const TextFont& font);

// PutText / PutKanjiText when the table has the entry and the text fits;
// true when it was drawn.
bool PutTextFitted(const CallBackTable* table, const FrameView& view, int32_t x, int32_t y, const char* text,
                   int32_t font);
bool PutKanjiTextFitted(const CallBackTable* table, const FrameView& view, int32_t x, int32_t y,
                        const char* text, int32_t colour, int32_t font);
// PutKanjiTextTo at the address of frame pixel (x, y), under the same test.
bool PutKanjiTextToFitted(const CallBackTable* table, const FrameView& view, int32_t x, int32_t y,
                          const char* text, int32_t colour, int32_t font);
