// Run-length sprites: encoding, cropping, rotation, the four ways of
// drawing, sprite arrays and sprite tables.
#include <gtest/gtest.h>

#include "player/graphics/CSprite.h"
#include "player/graphics/SpriteSheets.h"
#include "support/BitmapFixtures.h"

namespace {

using tolvtest::MakeBmp;
using tolvtest::MemoryScreen;

// A raw bitmap from rows of characters: '.' is 0, '1'...'9' and 'a'... are
// 1, 2, ...
CSprite Bitmap(const std::vector<std::string>& rows) {
  // Width comes from the first row, so every row must be as long as it. '.' maps to 0, a digit to
  // its value and a lowercase letter to 10 and up: "c" gives 12.
  const int32_t w = int32_t(rows[0].size()), h = int32_t(rows.size());
  std::vector<uint8_t> pixels;
  for (const std::string& r : rows) {
    for (char c : r) pixels.push_back(c == '.' ? 0 : c <= '9' ? uint8_t(c - '0') : uint8_t(c - 'a' + 10));
  }
  const auto file = MakeBmp(w, h, pixels);
  CSprite s;
  // EXPECT rather than ASSERT, because a fatal assertion cannot stop a function that returns a
  // value; a failed read still hands back the sprite.
  EXPECT_EQ(s.ReadBmpData(file.data(), file.size(), nullptr, 0, 0), 1);
  return s;
}

// A null rectangle copies the whole of from into s as a raw bitmap. The palette offset is 0, so
// pixel values stay as they were.
void Fill(CSprite& s, const CSprite& from) { s.Crop(from, nullptr, 0); }

// The size_t product keeps large sizes such as 600 x 1 from being computed in int. The read result
// goes unchecked here.
CSprite Solid(int32_t w, int32_t h, uint8_t v) {
  std::vector<uint8_t> pixels(size_t(w) * size_t(h), v);
  const auto file = MakeBmp(w, h, pixels);
  CSprite s;
  s.ReadBmpData(file.data(), file.size(), nullptr, 0, 0);
  return s;
}

// Copies the encoded bytes so that whole encodings can be compared with EXPECT_EQ.
std::vector<uint8_t> Bytes(const CSprite& s) {
  return std::vector<uint8_t>(s.Data(), s.Data() + s.DataSize());
}

// A row is a series of pairs: a skip of transparent pixels, then a run count followed by that many
// pixel bytes. The pair (0, 0) ends the row. Neither value may exceed 254.
TEST(Encode, LongSkipsAndRunsSplitAt254) {
  std::vector<uint8_t> row(310, 0);
  for (int i = 300; i < 310; ++i) row[size_t(i)] = uint8_t(i - 299);
  const auto file = MakeBmp(310, 1, row);
  CSprite source, sprite;
  ASSERT_EQ(source.ReadBmpData(file.data(), file.size(), nullptr, 0, 0), 1);
  ASSERT_EQ(sprite.Encode(source, nullptr, 0), 1);
  // The 300 transparent pixels split as 254 + 46. The first pair takes no run, and the second
  // carries the 10 opaque bytes.
  std::vector<uint8_t> expected = {254, 0, 46, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0};
  EXPECT_EQ(Bytes(sprite), expected);

  CSprite wide = Solid(600, 1, 3);
  ASSERT_EQ(sprite.Encode(wide, nullptr, 0), 1);
  std::vector<uint8_t> runs;
  // The 600 opaque pixels split into runs of 254, 254 and 92, each behind a zero skip.
  for (int n : {254, 254, 92}) {
    runs.push_back(0);
    runs.push_back(uint8_t(n));
    runs.insert(runs.end(), size_t(n), 3);
  }
  runs.push_back(0);
  runs.push_back(0);
  EXPECT_EQ(Bytes(sprite), runs);
}

TEST(Encode, TakesARectangleWithThePaletteOffsetOnOpaquePixels) {
  CSprite source = Bitmap({"1..2", ".34.", "5..6"});
  source.xOffset = 3, source.yOffset = 4, source.hitWidth = 5, source.hitHeight = 6;
  CSprite sprite;
  const int32_t rect[4] = {1, 1, 4, 3};
  // The rectangle reads as left, top, right, bottom, with right and bottom excluded: {1, 1, 4, 3}
  // gives 3 x 2.
  ASSERT_EQ(sprite.Encode(source, rect, 250), 1);
  EXPECT_EQ(sprite.width, 3);
  EXPECT_EQ(sprite.height, 2);
  EXPECT_EQ(sprite.xOffset, 3);
  // The offsets and hit sizes are carried over from the source unchanged.
  EXPECT_EQ(sprite.hitHeight, 6);
  // "34." -> (0, 2) 3 + 250, 4 + 250, (1, 0), (0, 0); "..6" -> (2, 1) 6 + 250 = 0, (0, 0)
  const std::vector<uint8_t> expected = {0, 2, 253, 254, 1, 0, 0, 0, 2, 1, 0, 0, 0};
  EXPECT_EQ(Bytes(sprite), expected);
}

TEST(Encode, RefusesRectanglesOutsideTheSource) {
  CSprite source = Bitmap({"12", "34"});
  const struct {
    int32_t rect[4];
  } cases[] = {{{0, 0, 3, 2}},
               {{0, 0, 2, 3}},
               {{-1, 0, 1, 1}},
               {{0, -1, 1, 1}},
               {{2, 0, 1, 1}},
               {{0, 2, 1, 1}},
               {{INT32_MIN, 0, INT32_MAX, 1}}};
  // In order, the cases are: past the right edge, past the bottom, a negative left, a negative
  // top, a left at the width, a top at the height, and a span whose width does not fit in int32.
  for (const auto& c : cases) {
    CSprite sprite;
    // A good encode first, so IsEmpty below shows that a refused rectangle also clears what the
    // sprite held.
    sprite.Encode(source, nullptr, 0);
    EXPECT_EQ(sprite.Encode(source, c.rect, 0), 0);
    EXPECT_TRUE(sprite.IsEmpty());
    CSprite crop;
    EXPECT_EQ(crop.Crop(source, c.rect, 0), 0);
  }
  CSprite empty, sprite;
  // An empty source succeeds and gives an empty sprite; that is not a failure.
  EXPECT_EQ(sprite.Encode(empty, nullptr, 0), 1);  // nothing to encode
  EXPECT_TRUE(sprite.IsEmpty());
}

TEST(Crop, CopiesARectangleWithTheOffsetOnEveryPixel) {
  CSprite source = Bitmap({"1..2", ".34.", "5..6"});
  CSprite copy;
  const int32_t rect[4] = {0, 1, 2, 3};
  // Rows 1 and 2, columns 0 and 1: ".3" and "5.".
  ASSERT_EQ(copy.Crop(source, rect, 10), 1);
  ASSERT_EQ(copy.width, 2);
  ASSERT_EQ(copy.height, 2);
  // Unlike Encode, Crop adds the offset to transparent pixels as well, so 0 becomes 10.
  EXPECT_EQ(copy.PixelAt(0, 0), 10);  // 0 included
  EXPECT_EQ(copy.PixelAt(1, 0), 13);
  EXPECT_EQ(copy.PixelAt(0, 1), 15);
}

TEST(Draw, ClipsToTheDisplayAndLeavesSkippedPixels) {
  MemoryScreen frame(32, 24);
  CSprite source = Solid(10, 10, 4), sprite;
  ASSERT_EQ(sprite.Encode(source, nullptr, 0), 1);
  // The sprite is drawn to the screen the MemoryScreen set up. Only its lower-right 5 x 5 lands on
  // the frame.
  sprite.Draw(-5, -5);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) EXPECT_EQ(frame.At(x, y), x < 5 && y < 5 ? 4 : 0) << x << "," << y;
  }
  frame.Clear();
  sprite.xOffset = 2, sprite.yOffset = 1;
  // The sprite lands at (27, 21), so 5 columns and 3 rows remain visible: 15 pixels.
  sprite.Draw(25, 20);  // offsets added; cut at the right and bottom edges
  EXPECT_EQ(frame.Inked(), (32 - 27) * (24 - 21));
  EXPECT_EQ(frame.At(27, 21), 4);
  frame.Clear();
  sprite.Draw(30, 0);  // px = 32: nothing
  sprite.Draw(0, 23);  // py = 24: nothing
  // -12 + 2 = -10, so the 10 columns end just left of column 0.
  sprite.Draw(-12, 0);
  // -11 + 1 = -10, so the 10 rows end just above row 0.
  sprite.Draw(0, -11);
  EXPECT_EQ(frame.Inked(), 0);
  CSprite holes = Bitmap({"1.1", "...", ".2."}), h;
  ASSERT_EQ(h.Encode(holes, nullptr, 0), 1);
  // A pixel is set under a transparent sprite pixel, to show it is left as it was.
  frame.Address(1, 0)[0] = 9;
  h.Draw(0, 0);
  EXPECT_EQ(frame.At(0, 0), 1);
  EXPECT_EQ(frame.At(1, 0), 9);  // transparent: left as it was
  EXPECT_EQ(frame.At(1, 2), 2);
}

TEST(Draw, ToAnAddressOnlyWhenTheWholeSpriteFitsTheBuffer) {
  MemoryScreen frame(16, 8);
  CSprite source = Solid(4, 3, 7), sprite;
  ASSERT_EQ(sprite.Encode(source, nullptr, 0), 1);
  // The frame is 16 wide, so from column 14 each sprite row wraps onto the next frame row. Two
  // pixels land at column 15 of rows 6 and 7.
  sprite.DrawTo(frame.Address(14, 6));  // unclipped: runs past the frame but stays in the buffer
  EXPECT_EQ(frame.At(15, 6), 7);
  EXPECT_EQ(frame.At(15, 7), 7);
  frame.Clear();
  sprite.DrawTo(const_cast<uint8_t*>(Frame.bufferEnd) - 2);  // would leave the buffer: skipped
  sprite.DrawTo(const_cast<uint8_t*>(Frame.bufferBegin));    // rows run downwards, out of the buffer
  sprite.DrawTo(nullptr);
  EXPECT_EQ(frame.Inked(), 0);
  CSprite empty;
  // An empty sprite draws nothing in any of the four ways.
  empty.Draw(0, 0);
  empty.DrawTo(frame.Address(0, 0));
  empty.DrawWindow(0, 0, 0, 0, 4, 4);
  empty.DrawLeftPart(0, 0, 4, 4);
  // Once filled as a raw bitmap, the sprite is still not drawn, since Draw takes only run data.
  Fill(empty, source);  // a raw bitmap is not drawn as a sprite
  empty.Draw(0, 0);
  EXPECT_EQ(frame.Inked(), 0);
}

TEST(Draw, WindowAndLeftPartStayWithinTheSprite) {
  MemoryScreen frame(32, 16);
  CSprite source = Bitmap({"123456", "234567", "345678", "456789"}), sprite;
  ASSERT_EQ(sprite.Encode(source, nullptr, 0), 1);
  sprite.xOffset = 5;                    // neither adds the offsets
  sprite.DrawWindow(10, 2, 2, 1, 5, 3);  // min(3, 4) - 1 = 2 rows from the top, columns 2 ... 4
  EXPECT_EQ(frame.At(10, 2), 3);
  EXPECT_EQ(frame.At(12, 2), 5);
  EXPECT_EQ(frame.At(10, 3), 4);
  // 2 rows times 3 columns.
  EXPECT_EQ(frame.Inked(), 6);
  frame.Clear();
  sprite.DrawWindow(0, 0, -3, -10, 100, 100);  // clamped: the whole sprite, column c at c + 3
  EXPECT_EQ(frame.Inked(), 24);
  EXPECT_EQ(frame.At(3, 0), 1);
  frame.Clear();
  sprite.DrawWindow(0, 0, 4, 0, 2, 4);  // right before left: nothing
  sprite.DrawWindow(0, 0, 0, 4, 6, 2);  // no rows
  EXPECT_EQ(frame.Inked(), 0);
  // The arguments are x, y, width and height from the sprite's top-left corner. Frame (3, 2) is
  // source row 1, column 2: '4'.
  sprite.DrawLeftPart(1, 1, 3, 2);  // 2 rows, columns 0 ... 2
  EXPECT_EQ(frame.Inked(), 6);
  EXPECT_EQ(frame.At(1, 1), 1);
  EXPECT_EQ(frame.At(3, 2), 4);
  frame.Clear();
  // Clamped to the sprite's 6 x 4.
  sprite.DrawLeftPart(0, 0, 100, 100);
  EXPECT_EQ(frame.Inked(), 24);
}

TEST(Rotate, HalfATurnIsUpsideDownAndOneRowLower) {
  CSprite source = Bitmap({"1234", "5678", "9abc"});
  CSprite turned;
  // The arguments are target, x scale, y scale and angle; 128 is the half turn.
  source.Rotate(turned, 1.0, 1.0, 128);
  ASSERT_EQ(turned.width, 4);
  ASSERT_EQ(turned.height, 3);
  // The top row comes out empty, and source row 0 falls out of the sprite.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(turned.PixelAt(x, 0), 0);
  // Rows 1 and 2 take source rows 2 and 1, and each pixel keeps its column.
  for (int r = 1; r < 3; ++r) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(turned.PixelAt(x, r), source.PixelAt(x, 3 - r)) << x << "," << r;
  }
}

TEST(Rotate, SizesAreTruncatedBeforeRounding) {
  CSprite source = Solid(20, 10, 5);
  source.hitWidth = 40, source.hitHeight = 10;
  CSprite turned;
  source.Rotate(turned, 1.0, 1.0, 192);
  // The three-quarter turn of 20 x 10 comes out as 9 x 19, not 10 x 20.
  EXPECT_EQ(turned.width, 9);
  EXPECT_EQ(turned.height, 19);
  // The offsets centre the new size on the old: (20 - 9) / 2 = 5, and (10 - 19) / 2 = -4 with
  // truncation toward zero.
  EXPECT_EQ(turned.xOffset, (20 - 9) / 2);
  EXPECT_EQ(turned.yOffset, (10 - 19) / 2);
  // Hit sizes scale with the new size: 40 * 9 / 20 = 18, and 10 * 19 / 10 = 19.
  EXPECT_EQ(turned.hitWidth, 40 * 9 / 20);
  EXPECT_EQ(turned.hitHeight, 10 * 19 / 10);
  CSprite none;
  CSprite().Rotate(none, 1.0, 1.0, 0);  // an empty source: nothing
  EXPECT_TRUE(none.IsEmpty());
  source.Rotate(none, 0.0, 1.0, 0);  // no scale: nothing
  EXPECT_TRUE(none.IsEmpty());
  CSprite sprite;
  // RotateEncode gives run data rather than a raw bitmap, and the half turn keeps the width.
  source.RotateEncode(sprite, 1.0, 1.0, 128);
  EXPECT_TRUE(sprite.IsRuns());
  EXPECT_EQ(sprite.width, 20);
}

TEST(SpriteArrays, HoldTheirCountOfEmptySprites) {
  SpriteArray* array = NewSprites(3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->count, 3);
  EXPECT_NE(SpriteAt(array, 2), nullptr);
  EXPECT_TRUE(SpriteAt(array, 2)->IsEmpty());
  // SpriteAt checks the index against count and checks the array for null.
  EXPECT_EQ(SpriteAt(array, 3), nullptr);
  EXPECT_EQ(SpriteAt(array, -1), nullptr);
  EXPECT_EQ(SpriteAt(nullptr, 0), nullptr);
  DeleteSprites(array);
  DeleteSprites(nullptr);
  // A negative count, or one too large to allocate, gives null. A count of 0 still gives an array.
  EXPECT_EQ(NewSprites(-1), nullptr);
  EXPECT_EQ(NewSprites(INT32_MAX), nullptr);
  SpriteArray* none = NewSprites(0);
  ASSERT_NE(none, nullptr);
  DeleteSprites(none);
  // Source bitmap indices are checked too: 64 and -1 are refused.
  EXPECT_EQ(SourceBitmap(64), nullptr);
  EXPECT_EQ(SourceBitmap(-1), nullptr);
  EXPECT_NE(SourceBitmap(SharedSheetBitmap), nullptr);
}

struct TableFixture : ::testing::Test {
  void SetUp() override {
    // Source bitmap 5: a 12 x 4 sheet of values 1 ... 12 by column.
    std::vector<std::string> rows(4, "123456789abc");
    // Column c holds c + 1 in every row.
    Fill(*SourceBitmap(5), Bitmap(rows));
    array = NewSprites(16);
  }
  void TearDown() override {
    DeleteSprites(array);
    // The shared source bitmap is released so that the next test starts without it.
    SourceBitmap(5)->Release();
  }
  // First opaque pixel of a sprite (the first run's first byte).
  int FirstPixel(int i) {
    const CSprite* s = SpriteAt(array, i);
    if (!s || s->IsEmpty()) return -1;
    const uint8_t* d = s->Data();
    // d[0] is the row's leading skip and d[1] the first run's length. A zero length means the
    // first row has no opaque pixel.
    return d[1] ? d[2] : -1;
  }
  SpriteArray* array = nullptr;
};

TEST_F(TableFixture, ColourSeriesStepsThePaletteOffset) {
  // Each row has 11 values: index, kind, x, y, width, height, palette offset, xOffset, yOffset,
  // hitWidth, hitHeight. Kind 5 reads source bitmap 5, and kind -3 makes 4 sprites from index 10,
  // stepping the offset by 2. Index -1 ends the table.
  const int32_t table[] = {4,  5,  0, 0, 2, 2, 8, 1, 2, 3, 4,  //
                           10, -3, 4, 2, 0, 0, 0, 0, 0, 0, 0,  //
                           -1, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(BuildSprites(table, array), 1);
  EXPECT_EQ(FirstPixel(4), 1 + 8);
  for (int k = 0; k < 4; ++k) {
    // Sprite 10 + k takes offset 8 + 2k on the pixel value 1.
    EXPECT_EQ(FirstPixel(10 + k), 1 + 8 + 2 * k) << "sprite " << 10 + k;
    EXPECT_EQ(SpriteAt(array, 10 + k)->xOffset, 1);
    EXPECT_EQ(SpriteAt(array, 10 + k)->hitHeight, 4);
  }
  EXPECT_EQ(SpriteAt(array, 4)->yOffset, 2);
}

TEST_F(TableFixture, StripSeriesMovesAlongTheSheet) {
  // Sprite 0 takes columns 1 and 2. The kind -2 row makes sprites 1 to 3, each 3 columns further
  // along the sheet.
  const int32_t table[] = {0, 5,  1, 0, 2, 4, 0, 0, 0, 0, 0,  //
                           1, -2, 3, 1, 0, 0, 0, 0, 0, 0, 0,  //
                           -5};
  BuildSprites(table, array);
  EXPECT_EQ(FirstPixel(0), 2);
  EXPECT_EQ(FirstPixel(1), 5);  // columns 4, 5
  EXPECT_EQ(FirstPixel(2), 8);
  EXPECT_EQ(FirstPixel(3), 11);
  EXPECT_EQ(SpriteAt(array, 3)->width, 2);
}

TEST_F(TableFixture, RotationSeriesTurnsACopyOfTheRectangle) {
  // The kind -1 row makes sprite 1 at angle 128 and sprite 2 at 192, and nothing at 3.
  const int32_t table[] = {0, 5,  0,  0, 4,   4,  0, 0, 0, 0, 0,  //
                           1, -1, 99, 2, 128, 64, 0, 0, 0, 0, 0,  //
                           -1};
  BuildSprites(table, array);
  EXPECT_EQ(SpriteAt(array, 1)->width, 4);  // angle 128
  EXPECT_EQ(SpriteAt(array, 1)->height, 4);
  EXPECT_FALSE(SpriteAt(array, 2)->IsEmpty());  // angle 192
  EXPECT_TRUE(SpriteAt(array, 3)->IsEmpty());
}

TEST_F(TableFixture, RowsThatCannotBeFollowedAreSkipped) {
  // Row by row, BuildSprites skips what it cannot build and goes on.
  const int32_t table[] = {3,  -3, 2, 1, 0,   0, 0, 0, 0, 0, 0,  // a leading series: no row before
                           20, 5,  0, 0, 1,   1, 0, 0, 0, 0, 0,  // past the array
                           15, 5,  0, 0, 1,   1, 0, 0, 0, 0, 0,  //
                           14, -3, 5, 1, 0,   0, 0, 0, 0, 0, 0,  // reaches past the array: 14, 15 only
                           6,  -2, 2, 0, 0,   0, 0, 0, 0, 0, 0,  // follows a series
                           7,  -9, 0, 0, 1,   1, 0, 0, 0, 0, 0,  // an unknown kind
                           8,  64, 0, 0, 1,   1, 0, 0, 0, 0, 0,  // kind 64: not a bitmap
                           9,  5,  0, 0, 100, 1, 0, 0, 0, 0, 0,  // beyond the sheet: empty
                           -1};
  EXPECT_EQ(BuildSprites(table, array), 1);
  // The leading series had no row to repeat, so sprite 3 stays empty.
  EXPECT_TRUE(SpriteAt(array, 3)->IsEmpty());
  EXPECT_FALSE(SpriteAt(array, 14)->IsEmpty());
  EXPECT_EQ(FirstPixel(15), 2);  // the series' k = 1
  EXPECT_TRUE(SpriteAt(array, 6)->IsEmpty());
  EXPECT_TRUE(SpriteAt(array, 7)->IsEmpty());
  EXPECT_TRUE(SpriteAt(array, 8)->IsEmpty());
  EXPECT_TRUE(SpriteAt(array, 9)->IsEmpty());
  // A rectangle past the sheet leaves the sprite empty but keeps the width from the table.
  EXPECT_EQ(SpriteAt(array, 9)->width, 100);
  // A null table or array makes no sprites and still returns 1.
  EXPECT_EQ(BuildSprites(table, nullptr), 1);
  EXPECT_EQ(BuildSprites(nullptr, array), 1);
}

}  // namespace
