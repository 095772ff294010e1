#pragma once
// A Shift-JIS text font of 1-bit glyphs drawn in one colour: half-width
// glyphs for the single-byte codes 0 ... 255 and full-width glyphs for the
// JIS X 0208 rows, in up to four glyph planes read from the resource pack.
// Glyph rows are bit rows, most significant bit leftmost, each starting on
// a new byte.
#include <cstddef>
#include <cstdint>

class IResourceEntries;

class CKanjiFont {
 public:
  // Glyphs per block: half-width, JIS rows 0x21-0x2F, 0x30-0x4F, 0x50-0x74.
  static constexpr int32_t HalfGlyphs = 256;
  static constexpr int32_t BlockAGlyphs = 1410;
  static constexpr int32_t BlockBGlyphs = 3008;
  static constexpr int32_t BlockCGlyphs = 3388;
  // LoadPlane flags: which blocks the plane holds, in this order.
  static constexpr int32_t HasHalf = 1, HasBlockA = 2, HasBlockB = 4, HasBlockC = 8;

  CKanjiFont() = default;
  ~CKanjiFont() { Release(); }
  CKanjiFont(const CKanjiFont&) = delete;
  CKanjiFont& operator=(const CKanjiFont&) = delete;

  // Plane `plane` (0 ... 3) becomes the whole entry (count 256) or a blank
  // half-width set that receives count glyphs from the entry at code first
  // (as far as entry and codes reach). The blocks flags names follow one
  // another from the plane's start; a block that does not fit is absent.
  // 0, leaving the font as it was, for a bad plane, another glyph size than
  // the font has, or an entry that cannot be read.
  int32_t LoadPlane(IResourceEntries& pack, int32_t entry, int32_t width, int32_t height, int32_t flags,
                    int32_t plane, int32_t firstCode, int32_t count);
  // Plane `plane` becomes a half-width set converted from a bitmap sheet:
  // the glyphs for first ... 127 side by side in cells width + extra
  // pixels wide from the left edge, a bit set where the sheet pixel is not
  // 0. Glyphs past a small sheet stay blank. 0 for a bad plane, a width
  // above 8, another size than the font has, or a sheet that cannot be read.
  int32_t LoadFromSheet(IResourceEntries& pack, int32_t entry, int32_t firstCode, int32_t width,
                        int32_t height, int32_t extraAdvance, int32_t plane);

  // Glyph data of a code (0 ... 255 half-width, else Shift-JIS), or null.
  const uint8_t* FindGlyph(int32_t code) const;
  // The glyph's set bits in colour at a frame address (rows by row-table
  // entry 1); nothing without a glyph or when it would leave the buffer.
  void DrawGlyph(uint8_t* pixel, int32_t code, int32_t colour) const;
  // Text at frame pixel (x, y) (nothing for a y outside the row table) or
  // at an address: lead bytes 0x80-0x9F and 0xE0-0xFF take the next byte;
  // a lead byte before the terminator ends the text. Every character
  // advances by its width and extra advance, glyph or not. -> 0.
  int32_t PutText(int32_t x, int32_t y, const char* text, int32_t colour) const;
  int32_t PutTextTo(uint8_t* pixel, const char* text, int32_t colour) const;
  // As PutText, with tab stops every 4 half-width cells (a small arrow in
  // palette index 43 marks each tab) and codes 1 ... 31 drawn in 43.
  int32_t PutTabText(int32_t x, int32_t y, const char* text, int32_t colour) const;
  void Release();

  bool IsLoaded() const { return loaded; }
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  int32_t HalfAdvance() const { return width + halfExtra; }
  int32_t FullAdvance() const { return 2 * width + fullExtra; }

 private:
  enum Block { Half, BlockA, BlockB, BlockC, BlockCount };
  int32_t Draw(uint8_t* pixel, const char* text, int32_t colour, bool tabs) const;
  void SetSize(int32_t w, int32_t h);
  void ReplacePlane(int32_t plane, uint8_t* data, size_t size);

  bool loaded = false;
  uint8_t* planes[4] = {};
  size_t planeSizes[4] = {};
  const uint8_t* blocks[BlockCount] = {};
  int32_t blockPlane[BlockCount] = {-1, -1, -1, -1};
  int32_t width = 0;
  int32_t height = 0;
  int32_t halfBytes = 0;  // bytes per half-width glyph
  int32_t fullBytes = 0;  // bytes per full-width glyph
  int32_t halfExtra = 0;
  int32_t fullExtra = 0;
};
