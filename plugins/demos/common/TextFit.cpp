/*
 * Maps font numbers to advance boxes, measures text with them, and calls a host text entry only
 * when the measured box fits the view.
 */
#include "TextFit.h"

TextFont PutTextFont(int32_t font) {
  switch (font) {
    case 1:
      return {8, 8, 8, false};
    case 2:
      return {8, 8, 16, false};
    case 3:
      return {6, 6, 8, false};
    case 4:
      return {5, 8, 7, true};  // 4 x 7, one pixel apart
    // Every other number, 0 included, gets this font.
    default:
      return {6, 12, 6, true};  // 6 x 6
  }
}

TextFont KanjiTextFont(int32_t font) {
  switch (font) {
    case 1:
      return {5, 10, 10, true};
    case 2:
      return {5, 8, 7, true};
    case 3:
      return {4, 6, 6, true};
    case 4:
      return {6, 12, 6, true};
    default:
      return {6, 12, 12, true};
  }
}

int64_t TextWidth(const char* text, const TextFont& font) {
  if (!text) return 0;
  int64_t width = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // A lead byte right before the terminator counts as half-width, so the scan never passes the
    // terminator; for KanjiTextFont(0), one ASCII byte then one lead and trail pair measure 6 + 12
    // = 18 pixels.
    const bool lead = font.shiftJis && IsLeadByte(*p);
    if (lead && p[1]) {
      width += font.fullAdvance;
      ++p;
    } else {
      width += font.halfAdvance;
    }
  }
  return width;
}

bool TextFits(const FrameView& view, int32_t x, int32_t y, const char* text, const TextFont& font) {
  if (!text) return false;
  const int64_t width = TextWidth(text, font);
  // An empty text covers no box: it fits when its origin lies in the frame, whatever the font
  // height.
  if (width == 0) return view.Contains(x, y);
  // x + width is already 64-bit; y is widened so y + height cannot overflow.
  return x >= 0 && y >= 0 && x + width <= view.width && int64_t(y) + font.height <= view.lines;
}

bool PutTextFitted(const CallBackTable* table, const FrameView& view, int32_t x, int32_t y, const char* text,
                   int32_t font) {
  if (!table || !table->PutText || !TextFits(view, x, y, text, PutTextFont(font))) return false;
  table->PutText(x, y, text, font);
  return true;
}

bool PutKanjiTextFitted(const CallBackTable* table, const FrameView& view, int32_t x, int32_t y,
                        const char* text, int32_t colour, int32_t font) {
  if (!table || !table->PutKanjiText || !TextFits(view, x, y, text, KanjiTextFont(font))) return false;
  table->PutKanjiText(x, y, text, colour, font);
  return true;
}

bool PutKanjiTextToFitted(const CallBackTable* table, const FrameView& view, int32_t x, int32_t y,
                          const char* text, int32_t colour, int32_t font) {
  if (!table || !table->PutKanjiTextTo || !TextFits(view, x, y, text, KanjiTextFont(font))) return false;
  // TextFits has proved the box lies in the view, so At gives a frame pixel's address.
  table->PutKanjiTextTo(view.At(x, y), text, colour, font);
  return true;
}
