/*
 * Keeps up to four owned glyph planes and points each of the four blocks (half-width and three
 * full-width JIS ranges) into one of them. LoadPlane and LoadFromSheet fill a plane and aim blocks
 * at it, and ReplacePlane clears any block still aimed at a plane it frees. FindGlyph turns a code
 * into a block and a glyph index, DrawGlyph copies the glyph's set bits into the frame, and Draw
 * walks a string through both. All planes of one font share the width and height set by the first
 * successful load, until Release clears them.
 */
#include "player/fonts/CKanjiFont.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/TextHelpers.h"
#include "player/graphics/CSprite.h"
#include "player/resources/ResourceEntries.h"
#include "player/screen/Frame.h"

namespace {

// Palette index for the tab marks and for codes 1 ... 31 in tab mode; the mark table in Draw uses
// the same value.
constexpr int32_t TabColour = 43;

// Shift-JIS lead and trail byte to JIS X 0208 (row << 8 | cell), or 0 for
// a trail byte outside 0x40-0x7E, 0x80-0xFC.
int32_t ShiftJisToJis(int32_t lead, int32_t trail) {
  if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return 0;
  // Leads from 0xE0 continue the row count straight after 0x9F, so 0xE0 is handled as 0xA0.
  if (lead >= 0xE0) lead -= 0x40;
  // Example: 0x88 0x9F gives row (0x88 - 0x81) * 2 + 0x21 = 0x2F, raised to 0x30 by the high
  // trail, and cell 0x9F - 0x7E = 0x21, so JIS 0x3021.
  int32_t row = (lead - 0x81) * 2 + 0x21;
  int32_t cell;
  if (trail >= 0x9F) {
    ++row;
    cell = trail - 0x7E;
  } else {
    // Trails below 0x9F give the odd row: 0x40 ... 0x7E map to cells 0x21 ... 0x5F, and 0x80 ...
    // 0x9E skip 0x7F to continue at 0x60.
    cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  return row << 8 | cell;
}

// Rows of 94 cells counted from 0x2121: 0x21 + 0x21 * 94 - 3135 = 0, and 0x3021 gives 1410, the
// glyph count of block A, so blocks B and C subtract the glyphs before them.
int32_t JisGlyphNumber(int32_t jis) { return (jis & 0xFF) + (jis >> 8) * 94 - 3135; }

}  // namespace

void CKanjiFont::SetSize(int32_t w, int32_t h) {
  width = w;
  height = h;
  // Each glyph row starts on a new byte: 6 x 12 gives 12 bytes per half-width glyph and 24 per
  // full-width one, and 5 x 10 gives 10 and 20.
  halfBytes = h * ((w + 7) / 8);
  fullBytes = h * ((2 * w + 7) / 8);
}

void CKanjiFont::ReplacePlane(int32_t plane, uint8_t* data, size_t size) {
  // Blocks aimed into the old buffer are cleared before it is freed, so none is left pointing at
  // freed memory. Callers keep plane within 0 ... 3; null data with size 0 just empties the plane.
  for (int b = 0; b < BlockCount; ++b) {
    if (blockPlane[b] == plane) blocks[b] = nullptr, blockPlane[b] = -1;
  }
  delete[] planes[plane];
  planes[plane] = data;
  planeSizes[plane] = size;
}

int32_t CKanjiFont::LoadPlane(IResourceEntries& pack, int32_t entry, int32_t w, int32_t h, int32_t flags,
                              int32_t plane, int32_t firstCode, int32_t count) {
  // Checks that need no reading come first, so a refusal here leaves the font untouched.
  if (plane < 0 || plane > 3 || w <= 0 || h <= 0) return 0;
  // Once any plane has loaded, every later plane must have the same glyph size.
  if (loaded && (w != width || h != height)) return 0;
  int32_t length = 0;
  uint8_t* bytes = pack.ReadEntry(entry, &length);
  if (!bytes) return 0;
  SetSize(w, h);
  uint8_t* data = bytes;
  size_t size = size_t(std::max(length, 0));
  // A count of exactly 256 takes the entry as it is, with its own length; any other count builds a
  // plane that holds only the half-width set.
  if (count != HalfGlyphs) {
    // count glyphs from the entry at code firstCode, as far as both reach.
    size = size_t(HalfGlyphs) * size_t(halfBytes);
    data = new (std::nothrow) uint8_t[size]();
    if (!data) {
      delete[] bytes;
      return 0;
    }
    if (firstCode >= 0 && firstCode < HalfGlyphs && count > 0) {
      // Example: Kanji6x6 asks for 65 glyphs from code 32 at 6 bytes each, so an entry of at least
      // 390 bytes fills codes 32 ... 96; a shorter one fills as many whole glyphs as it holds and
      // the rest stay blank.
      const int64_t n = std::min<int64_t>({count, length / halfBytes, HalfGlyphs - firstCode});
      std::memcpy(data + size_t(firstCode) * size_t(halfBytes), bytes, size_t(n) * size_t(halfBytes));
    }
    delete[] bytes;
  }
  ReplacePlane(plane, data, size);
  loaded = true;
  static const struct {
    int32_t flag, block, glyphs;
  } order[] = {{HasHalf, Half, HalfGlyphs},
               {HasBlockA, BlockA, BlockAGlyphs},
               {HasBlockB, BlockB, BlockBGlyphs},
               {HasBlockC, BlockC, BlockCGlyphs}};
  size_t at = 0;
  // Flagged blocks follow one another from offset 0; unflagged blocks take no room and keep
  // whatever they pointed at, which is how Kanji5x10's plane 1 holds block A at its start while
  // its half set stays in plane 0.
  for (const auto& o : order) {
    if (!(flags & o.flag)) continue;
    const size_t bytesNeeded = size_t(o.glyphs) * size_t(o.block == Half ? halfBytes : fullBytes);
    // at <= size guards the unsigned subtraction, and since at still grows past a block that does
    // not fit, every flagged block after it is absent too. Example: 6 x 12 with Half, A and B
    // needs 3072, then 33840, then 72192 bytes.
    const bool fits = at <= size && bytesNeeded <= size - at;
    blocks[o.block] = fits ? data + at : nullptr;
    blockPlane[o.block] = fits ? plane : -1;
    at += bytesNeeded;
  }
  return 1;
}

int32_t CKanjiFont::LoadFromSheet(IResourceEntries& pack, int32_t entry, int32_t firstCode, int32_t w,
                                  int32_t h, int32_t extraAdvance, int32_t plane) {
  if (plane < 0 || plane > 3) return 0;
  CSprite sheet;
  if (!sheet.LoadFromPack(pack, entry, nullptr, 0, 0)) return 0;
  if (loaded && (w != width || h != height)) return 0;
  // One byte per glyph row.
  if (w <= 0 || w > 8 || h <= 0) return 0;
  SetSize(w, h);
  // The extra advance widens HalfAdvance only, not FullAdvance.
  halfExtra = extraAdvance;
  const size_t size = size_t(HalfGlyphs) * size_t(halfBytes);
  uint8_t* data = new (std::nothrow) uint8_t[size]();
  if (!data) return 0;
  // Example: Kanji4x7 with first code 33, width 4 and extra 1 takes code 33 from sheet columns 0
  // ... 3 and code 34 from columns 5 ... 8.
  const int64_t cellWidth = int64_t(w) + extraAdvance;
  // Codes below first and codes 128 ... 255 stay blank, as do glyph rows below the sheet's height.
  for (int32_t code = std::max(firstCode, 0); code < 128; ++code) {
    const int64_t left = (code - int64_t(firstCode)) * cellWidth;
    for (int32_t row = 0; row < h && row < sheet.height; ++row) {
      for (int32_t column = 0; column < w; ++column) {
        const int64_t x = left + column;
        if (x >= 0 && x < sheet.width && sheet.PixelAt(int32_t(x), row)) {
          data[size_t(code) * size_t(halfBytes) + size_t(row)] |= uint8_t(0x80 >> column);
        }
      }
    }
  }
  ReplacePlane(plane, data, size);
  // Only the half-width block is aimed at this plane; the full-width blocks keep what they had.
  blocks[Half] = data;
  blockPlane[Half] = plane;
  loaded = true;
  return 1;
}

const uint8_t* CKanjiFont::FindGlyph(int32_t code) const {
  if (code < 0 || code > 0xFFFF) return nullptr;
  // Codes below 256 index the half-width block directly.
  if (code < 256) return blocks[Half] ? blocks[Half] + size_t(code) * size_t(halfBytes) : nullptr;
  const int32_t jis = ShiftJisToJis(code >> 8, code & 0xFF);
  Block block;
  int32_t glyph = JisGlyphNumber(jis);
  // Each block checks both the Shift-JIS code range and the JIS range, so a trail rejected by
  // ShiftJisToJis (JIS 0) or a code that lands between blocks finds no glyph.
  if (code >= 0x813F && code <= 0x84BE && jis >= 0x2121 && jis <= 0x2F7E) {
    block = BlockA;
  } else if (code >= 0x889E && code <= 0x9880 && jis >= 0x3021 && jis <= 0x4F7E) {
    block = BlockB;
    glyph -= BlockAGlyphs;
  } else if (code >= 0x989E && code <= 0xEAA2 && jis >= 0x5021 && jis <= 0x7424) {
    block = BlockC;
    // The last cell, 0x7424, gives 7805 - 4418 = 3387, the last of block C's 3388 glyphs.
    glyph -= BlockAGlyphs + BlockBGlyphs;
  } else {
    return nullptr;
  }
  if (!blocks[block]) return nullptr;
  return blocks[block] + size_t(glyph) * size_t(fullBytes);
}

void CKanjiFont::DrawGlyph(uint8_t* pixel, int32_t code, int32_t colour) const {
  const uint8_t* glyph = FindGlyph(code);
  if (!glyph) return;
  // Full-width glyphs are twice the font width, with rows of (2 * width + 7) / 8 bytes.
  const int32_t columns = code < 256 ? width : 2 * width;
  const int32_t rowBytes = (columns + 7) / 8;
  const int32_t step = Frame.Rows()[1];
  // The whole glyph box is checked against the frame before any write; clear bits leave the frame
  // pixel as it was.
  if (!Frame.BlockInside(pixel, columns, height, step)) return;
  for (int32_t r = 0; r < height; ++r, pixel += step, glyph += rowBytes) {
    for (int32_t c = 0; c < columns; ++c) {
      if (glyph[c >> 3] & (0x80 >> (c & 7))) pixel[c] = uint8_t(colour);
    }
  }
}

int32_t CKanjiFont::Draw(uint8_t* pixel, const char* text, int32_t colour, bool tabs) const {
  if (!text) return 0;
  // The pen moves as an integer address; cells counts half-width cells from the start, with a
  // full-width character counting two, for the tab stops.
  intptr_t at = reinterpret_cast<intptr_t>(pixel);
  int64_t cells = 0;
  const int32_t step = Frame.Rows()[1];
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
    int32_t code = *p++;
    if (IsLeadByte(uint8_t(code))) {
      if (!*p) break;  // a lead byte never takes the terminator
      code = code << 8 | *p++;
    }
    if (tabs && code == 9) {
      static const uint8_t mark[5][4] = {
          {43, 0, 0, 0}, {43, 43, 0, 0}, {43, 43, 43, 0}, {43, 43, 0, 0}, {43, 0, 0, 0}};
      // The mark sits 2 pixels in and about centred vertically: with height 12 it starts at row 5.
      const int32_t r = (height - 2) / 2;
      uint8_t* first = reinterpret_cast<uint8_t*>(at + intptr_t(r) * step + 2);
      if (Frame.BlockInside(first, 4, 5, step)) {
        for (int i = 0; i < 5; ++i) std::memcpy(first + intptr_t(i) * step, mark[i], 4);
      }
      // Example: after 6 cells, m is 2 and the pen moves 2 half advances to cell 8; a tab already
      // at a stop moves a full 4 cells.
      const int64_t m = cells % 4;
      at += intptr_t((4 - m) * HalfAdvance());
      cells += 4 - m;
      continue;
    }
    // A code with no glyph draws nothing but still advances below.
    DrawGlyph(reinterpret_cast<uint8_t*>(at), code, tabs && code >= 1 && code <= 31 ? TabColour : colour);
    if (code < 256) {
      at += HalfAdvance();
      cells += 1;
    } else {
      at += FullAdvance();
      cells += 2;
    }
  }
  // The answer is always 0.
  return 0;
}

int32_t CKanjiFont::PutText(int32_t x, int32_t y, const char* text, int32_t colour) const {
  // A y outside the row table gives a null address and draws nothing.
  uint8_t* pixel = Frame.PixelAt(x, y);
  return pixel ? Draw(pixel, text, colour, false) : 0;
}

int32_t CKanjiFont::PutTextTo(uint8_t* pixel, const char* text, int32_t colour) const {
  return Draw(pixel, text, colour, false);
}

int32_t CKanjiFont::PutTabText(int32_t x, int32_t y, const char* text, int32_t colour) const {
  uint8_t* pixel = Frame.PixelAt(x, y);
  return pixel ? Draw(pixel, text, colour, true) : 0;
}

void CKanjiFont::Release() {
  // Freeing each plane through ReplacePlane also clears every block, so the font can be loaded
  // again at any size.
  for (int32_t p = 0; p < 4; ++p) ReplacePlane(p, nullptr, 0);
  loaded = false;
  width = height = halfBytes = fullBytes = halfExtra = fullExtra = 0;
}
