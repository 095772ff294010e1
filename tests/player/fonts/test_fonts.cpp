// The sprite fonts and the Shift-JIS fonts on small fixture packs: loading,
// glyph lookup, advances, tabs, and text that would leave the frame.
#include <gtest/gtest.h>

#include "player/fonts/CKanjiFont.h"
#include "player/fonts/CSpriteFont.h"
#include "support/BitmapFixtures.h"

namespace {

using tolvtest::MakeBmp;
using tolvtest::MemoryEntries;
using tolvtest::MemoryScreen;

// A 32 x 3 sheet of 8 x 8 cells; cell i has a 2 x 2 block of value
// i % 200 + 1 at its top-left.
std::vector<uint8_t> SpriteSheet(int32_t columns = 32, int32_t rows = 3) {
  const int32_t w = columns * 8, h = rows * 8;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h), 0);
  for (int32_t i = 0; i < columns * rows; ++i) {
    const int32_t x = (i % columns) * 8, y = (i / columns) * 8;
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx)
        pixels[size_t(y + dy) * size_t(w) + size_t(x + dx)] = uint8_t(i % 200 + 1);
    }
  }
  return MakeBmp(w, h, pixels);
}

TEST(SpriteFont, DrawsGlyphsAndAdvancesForEveryByte) {
  MemoryEntries pack;
  pack.entries[0] = SpriteSheet();
  CSpriteFont font;
  ASSERT_EQ(font.Load(pack, 0, 8, 8, 0, 32, 3, 8, 0), 1);
  EXPECT_EQ(font.Advance(), 8);
  EXPECT_EQ(font.LineAdvance(), 8);
  MemoryScreen frame(64, 16);
  font.PutTextTo(frame.Address(0, 0), "A B");
  const uint8_t a = 'A' - 33 + 1, b = 'B' - 33 + 1;
  EXPECT_EQ(frame.At(0, 0), a);
  EXPECT_EQ(frame.At(8, 0), 0);
  EXPECT_EQ(frame.At(16, 0), b);
  EXPECT_EQ(frame.Inked(), 8);
  frame.Clear();
  font.PutTextTo(frame.Address(0, 0),
                 "\x81\xff\x80"
                 "A");  // 129 and up: nothing; 128 is glyph 95
  EXPECT_EQ(frame.At(0, 0), 0);
  EXPECT_EQ(frame.At(8, 0), 0);
  EXPECT_EQ(frame.At(16, 0), 96);
  EXPECT_EQ(frame.At(24, 0), a);
  frame.Clear();
  font.PutText(65536 + 3, 65536 + 2, "A");  // 16-bit coordinates
  EXPECT_EQ(frame.At(3, 2), a);
  frame.Clear();
  font.PutText(0, 1024, "A");  // past the row table
  font.PutText(0, -1025, "A");
  font.PutText(60, 4, "A");
  font.PutTextTo(const_cast<uint8_t*>(Frame.bufferEnd) - 4, "A");
  font.PutText(0, 0, nullptr);
  EXPECT_EQ(frame.Inked(), 4);
}

TEST(SpriteFont, KeepsItsGlyphsWhenASheetIsMissingAndBlankCellsPastASmallOne) {
  MemoryEntries pack;
  pack.entries[0] = SpriteSheet();
  pack.entries[1] = SpriteSheet(8, 1);  // 64 x 8: glyphs 0 ... 7 only
  CSpriteFont font;
  ASSERT_EQ(font.Load(pack, 0, 8, 8, 0, 32, 3, 0, 0), 1);
  EXPECT_EQ(font.Load(pack, 7, 8, 8, 0, 32, 3, 0, 0), 0);
  EXPECT_FALSE(font.Glyph(95).IsEmpty());
  ASSERT_EQ(font.Load(pack, 1, 8, 8, 0, 32, 3, 0, 0), 1);
  EXPECT_FALSE(font.Glyph(7).IsEmpty());
  EXPECT_TRUE(font.Glyph(8).IsEmpty());
  EXPECT_TRUE(font.Glyph(95).IsEmpty());
  CSpriteFont shifted;
  ASSERT_EQ(shifted.Load(pack, 0, 6, 8, 134, 32, 3, 6, 0), 1);  // the 6 x 8 font's offset and advance
  EXPECT_EQ(shifted.Advance(), 6);
  EXPECT_EQ(shifted.Glyph(0).Data()[2], 1 + 134);
}

// A plane of 256 half-width glyphs (w x h) then full-width blocks; glyph
// n's first byte is n % 251 + 1 (half-width) or, in full-width blocks, the
// first two bytes are the glyph's number in the plane.
std::vector<uint8_t> Plane(int32_t w, int32_t h, bool half, int32_t fullGlyphs) {
  const size_t halfBytes = size_t(h) * ((size_t(w) + 7) / 8),
               fullBytes = size_t(h) * ((2 * size_t(w) + 7) / 8);
  std::vector<uint8_t> out;
  if (half) {
    for (int c = 0; c < 256; ++c) {
      std::vector<uint8_t> g(halfBytes, 0x80);
      g[0] = uint8_t(c % 251 + 1);
      out.insert(out.end(), g.begin(), g.end());
    }
  }
  for (int n = 0; n < fullGlyphs; ++n) {
    std::vector<uint8_t> g(fullBytes, 0);
    g[0] = uint8_t(n >> 8), g[1] = uint8_t(n);
    out.insert(out.end(), g.begin(), g.end());
  }
  return out;
}

int FullNumber(const uint8_t* g) { return g ? g[0] << 8 | g[1] : -1; }

TEST(KanjiFont, FindsGlyphsByShiftJisCode) {
  MemoryEntries pack;
  pack.entries[6] = Plane(6, 12, true, CKanjiFont::BlockAGlyphs + CKanjiFont::BlockBGlyphs);
  pack.entries[7] = Plane(6, 12, false, CKanjiFont::BlockCGlyphs);
  CKanjiFont font;
  ASSERT_EQ(font.LoadPlane(pack, 6, 6, 12, 7, 0, 0, 256), 1);
  const struct {
    int32_t code;
    int expected;  // number in the plane of A and B, 10000 + number in C, -1 none
  } cases[] = {
      {0x8140, 0},           {0x8141, 1},
      {0x817E, 62},          {0x8180, 63},
      {0x819E, 93},          {0x819F, 94},
      {0x84BE, 689},         {0x84BF, -1},
      {0x813F, -1},          {0x817F, -1},
      {0x889E, -1},          {0x889F, 1410},
      {0x9880, 1410 + 2977}, {0x9881, -1},
      {0x989F, 10000},       {0xEAA2, 10000 + 3387},
      {0xEAA3, -1},          {0xE040, 10000 + (0x5F21 & 0xFF) + (0x5F21 >> 8) * 94 - 7553},
      {0x10000, -1},         {-1, -1},
      {0x80FF, -1},          {0xFFFF, -1},
  };
  // Block C comes from a second plane.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      const uint8_t* g = font.FindGlyph(c.code);
      if (c.expected >= 10000) {
        if (pass == 0) {
          EXPECT_EQ(g, nullptr) << std::hex << c.code;
        } else {
          EXPECT_EQ(FullNumber(g), c.expected - 10000) << std::hex << c.code;
        }
      } else {
        EXPECT_EQ(FullNumber(g), c.expected) << std::hex << c.code;
      }
    }
    ASSERT_EQ(font.LoadPlane(pack, 7, 6, 12, CKanjiFont::HasBlockC, 1, 0, 256), 1);
  }
  ASSERT_NE(font.FindGlyph(0x41), nullptr);
  EXPECT_EQ(font.FindGlyph(0x41)[0], 0x41 + 1);
  EXPECT_EQ(font.FindGlyph(0xB1)[0], 0xB1 + 1);  // half-width katakana
}

TEST(KanjiFont, BlocksThatDoNotFitTheirPlaneAreAbsent) {
  MemoryEntries pack;
  auto plane = Plane(6, 12, true, 100);  // the half-width block and a little more
  pack.entries[6] = plane;
  CKanjiFont font;
  ASSERT_EQ(font.LoadPlane(pack, 6, 6, 12, 7, 0, 0, 256), 1);
  EXPECT_NE(font.FindGlyph(0x41), nullptr);
  EXPECT_EQ(font.FindGlyph(0x8140), nullptr);
  EXPECT_EQ(font.FindGlyph(0x889F), nullptr);
  pack.entries[5] = std::vector<uint8_t>(10, 0xFF);  // shorter than the half-width block
  CKanjiFont tiny;
  ASSERT_EQ(tiny.LoadPlane(pack, 5, 6, 12, 1, 0, 0, 256), 1);
  EXPECT_EQ(tiny.FindGlyph(0), nullptr);
}

TEST(KanjiFont, CopiesCountGlyphsNoFurtherThanEntryAndCodesReach) {
  MemoryEntries pack;
  std::vector<uint8_t> run(65 * 6);
  for (size_t i = 0; i < run.size(); ++i) run[i] = uint8_t(i / 6 + 1);
  pack.entries[4] = run;
  const struct {
    int32_t first, count;
    int32_t firstFilled, lastFilled;  // codes that got glyphs
  } cases[] = {{32, 65, 32, 96},  {250, 65, 250, 255}, {0, 300, 0, 64}, {-5, 10, -1, -1},
               {256, 10, -1, -1}, {10, 0, -1, -1},     {10, -3, -1, -1}};
  for (const auto& c : cases) {
    CKanjiFont font;
    ASSERT_EQ(font.LoadPlane(pack, 4, 6, 6, 1, 0, c.first, c.count), 1);
    for (int32_t code = 0; code < 256; ++code) {
      const uint8_t* g = font.FindGlyph(code);
      ASSERT_NE(g, nullptr);
      const bool filled = code >= c.firstFilled && code <= c.lastFilled && c.firstFilled >= 0;
      EXPECT_EQ(g[0], filled ? uint8_t(code - c.firstFilled + 1) : 0)
          << "first " << c.first << " code " << code;
    }
  }
}

TEST(KanjiFont, RefusesOtherSizesBadPlanesAndMissingEntriesKeepingItsGlyphs) {
  MemoryEntries pack;
  pack.entries[8] = Plane(5, 10, true, 0);
  pack.entries[9] = Plane(5, 10, false, CKanjiFont::BlockAGlyphs + CKanjiFont::BlockBGlyphs);
  pack.entries[6] = Plane(6, 12, true, 0);
  CKanjiFont font;
  ASSERT_EQ(font.LoadPlane(pack, 8, 5, 10, 1, 0, 0, 256), 1);
  EXPECT_EQ(font.LoadPlane(pack, 9, 6, 12, 6, 1, 0, 256), 0);  // another size
  EXPECT_EQ(font.LoadPlane(pack, 9, 5, 10, 6, 4, 0, 256), 0);  // plane 4
  EXPECT_EQ(font.LoadPlane(pack, 9, 5, 10, 6, -1, 0, 256), 0);
  EXPECT_EQ(font.LoadPlane(pack, 3, 5, 10, 1, 0, 0, 256), 0);  // missing: keeps plane 0
  EXPECT_EQ(font.LoadFromSheet(pack, 6, 33, 4, 7, 1, 0), 0);   // not a bitmap
  ASSERT_NE(font.FindGlyph(0x41), nullptr);
  EXPECT_EQ(font.Width(), 5);
  ASSERT_EQ(font.LoadPlane(pack, 9, 5, 10, 6, 1, 0, 256), 1);
  EXPECT_EQ(FullNumber(font.FindGlyph(0x8140)), 0);
  EXPECT_NE(font.FindGlyph(0x41), nullptr);
  // Reloading a plane drops the blocks the old one held.
  ASSERT_EQ(font.LoadPlane(pack, 9, 5, 10, CKanjiFont::HasBlockA, 0, 0, 256), 1);
  EXPECT_EQ(font.FindGlyph(0x41), nullptr);
  EXPECT_NE(font.FindGlyph(0x8140), nullptr);
}

// A sheet of glyph cells (width + 1 pixels): cell k has ink in its column
// k % width, all rows.
std::vector<uint8_t> GlyphSheet(int32_t width, int32_t height, int32_t cells) {
  const int32_t w = cells * (width + 1);
  std::vector<uint8_t> pixels(size_t(w) * size_t(height), 0);
  for (int32_t k = 0; k < cells; ++k) {
    for (int32_t y = 0; y < height; ++y)
      pixels[size_t(y) * size_t(w) + size_t(k * (width + 1) + k % width)] = 15;
    pixels[size_t(k * (width + 1) + width)] = 15;  // the gap column: never read
  }
  return MakeBmp(w, height, pixels);
}

TEST(KanjiFont, ConvertsSheetsOfOneRowOfCells) {
  MemoryEntries pack;
  pack.entries[5] = GlyphSheet(4, 7, 95);
  pack.entries[15] = GlyphSheet(4, 7, 2);  // codes 33 and 34 only
  pack.entries[16] = GlyphSheet(9, 7, 95);
  CKanjiFont font;
  ASSERT_EQ(font.LoadFromSheet(pack, 5, 33, 4, 7, 1, 0), 1);
  EXPECT_EQ(font.HalfAdvance(), 5);
  for (int32_t code = 33; code < 128; ++code) {
    const uint8_t* g = font.FindGlyph(code);
    for (int y = 0; y < 7; ++y) EXPECT_EQ(g[y], uint8_t(0x80 >> ((code - 33) % 4))) << code;
  }
  EXPECT_EQ(font.FindGlyph(32)[0], 0);
  EXPECT_EQ(font.FindGlyph(200)[0], 0);
  CKanjiFont small;
  ASSERT_EQ(small.LoadFromSheet(pack, 15, 33, 4, 7, 1, 0), 1);
  EXPECT_EQ(small.FindGlyph(34)[0], 0x40);
  EXPECT_EQ(small.FindGlyph(35)[0], 0);  // past the sheet: blank
  CKanjiFont none;
  EXPECT_EQ(none.LoadFromSheet(pack, 16, 33, 9, 7, 1, 0), 0);  // wider than a byte
  EXPECT_EQ(none.LoadFromSheet(pack, 5, 33, 4, 7, 1, 4), 0);   // plane 4
  ASSERT_EQ(none.LoadFromSheet(pack, 5, 128, 4, 7, 1, 0), 1);  // converts nothing
  EXPECT_EQ(none.FindGlyph(33)[0], 0);
  EXPECT_EQ(small.LoadFromSheet(pack, 5, 33, 3, 6, 1, 0), 0);  // another size
}

// A 6 x 12 font whose half-width glyphs are a full first column and whose
// full-width glyphs are a full last column.
struct TextFixture : ::testing::Test {
  void SetUp() override {
    std::vector<uint8_t> plane(256 * 12, 0x80);
    for (int i = 0; i < 12; ++i) plane[size_t(0x20 * 12 + i)] = 0;  // space is blank
    for (int n = 0; n < CKanjiFont::BlockAGlyphs + CKanjiFont::BlockBGlyphs; ++n) {
      for (int r = 0; r < 12; ++r) plane.insert(plane.end(), {0x00, 0x10});
    }
    pack.entries[6] = plane;
    ASSERT_EQ(font.LoadPlane(pack, 6, 6, 12, 7, 0, 0, 256), 1);
  }
  // Columns of row 11 (the last glyph row) that hold colour.
  std::vector<int> InkColumns(uint8_t colour, int row = 11) {
    std::vector<int> out;
    for (int x = 0; x < 128; ++x) {
      if (frame.At(x, row) == colour) out.push_back(x);
    }
    return out;
  }
  MemoryEntries pack;
  CKanjiFont font;
  MemoryScreen frame{128, 32};
};

TEST_F(TextFixture, AdvancesByHalfAndFullWidthWhetherGlyphsExistOrNot) {
  font.PutText(0, 0,
               "AB\x88\x9f"
               "C\xb1"
               "D",
               5);
  EXPECT_EQ(InkColumns(5), (std::vector<int>{0, 6, 12 + 11, 24, 30, 36}));
  frame.Clear();
  font.PutText(0, 0,
               "A\x98\x9f"
               "B",
               5);  // block C: no glyph, still a full advance
  EXPECT_EQ(InkColumns(5), (std::vector<int>{0, 18}));
}

TEST_F(TextFixture, ALeadByteBeforeTheTerminatorEndsTheText) {
  const char text[] = {'A', char(0x81), 0, 'B', 'B', 0};
  font.PutText(0, 0, text, 5);
  EXPECT_EQ(InkColumns(5), (std::vector<int>{0}));
}

TEST_F(TextFixture, TabsMoveToTheNextFourCellStopAndLeaveAMark) {
  font.PutTabText(0, 0, "XXX\tX", 5);
  EXPECT_EQ(InkColumns(5), (std::vector<int>{0, 6, 12, 24}));  // one cell
  // The mark at column 2 of the tab's place, rows 5 ... 9.
  const char* rows[] = {"+...", "++..", "+++.", "++..", "+..."};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(frame.At(18 + 2 + c, 5 + r), rows[r][c] == '+' ? 43 : 0) << r << "," << c;
  }
  frame.Clear();
  font.PutTabText(0, 0, "XXXX\tX", 5);
  EXPECT_EQ(InkColumns(5), (std::vector<int>{0, 6, 12, 18, 48}));  // four cells
  frame.Clear();
  font.PutTabText(0, 0, "\x88\x9f\tX", 5);  // a full-width character counts two cells
  EXPECT_EQ(InkColumns(5, 0), (std::vector<int>{11, 24}));
  frame.Clear();
  font.PutTabText(0, 0, "\x01X\x1f", 5);  // control codes in 43
  EXPECT_EQ(InkColumns(43), (std::vector<int>{0, 12}));
  EXPECT_EQ(InkColumns(5), (std::vector<int>{6}));
  frame.Clear();
  font.PutText(0, 0, "\tX", 5);  // without tab stops a tab is a code like any other
  EXPECT_EQ(InkColumns(5), (std::vector<int>{0, 6}));
}

TEST_F(TextFixture, TextOutsideTheRowTableOrTheBufferIsNotDrawn) {
  font.PutText(0, 1024, "A", 5);
  font.PutText(0, -1025, "A", 5);
  font.PutTabText(0, 5000, "A\tB", 5);
  font.PutTextTo(const_cast<uint8_t*>(Frame.bufferEnd) - 3, "A", 5);
  font.PutTextTo(const_cast<uint8_t*>(Frame.bufferBegin), "A", 5);  // rows run out of the buffer
  font.PutText(0, 0, nullptr, 5);
  font.DrawGlyph(nullptr, 'A', 5);
  EXPECT_EQ(frame.Inked(), 0);
  font.PutText(120, 0, "AAAA", 5);  // past the frame's right edge: still in the buffer
  EXPECT_EQ(InkColumns(5).size(), 2u);
}

}  // namespace
