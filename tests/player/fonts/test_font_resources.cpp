// The start-up calls: the palette from pack entries 32 and 0, the fonts in
// the player's order, and the services' choice of font by number.
#include <gtest/gtest.h>

#include "player/fonts/Fonts.h"
#include "player/graphics/SpriteSheets.h"
#include "support/BitmapFixtures.h"

namespace {

using tolvtest::BmpShape;
using tolvtest::MakeBmp;
using tolvtest::MemoryEntries;

// Remembers which entries were asked for, in order.
struct RecordingEntries : MemoryEntries {
  // Both read paths log the requested index before delegating, so the load order can be compared.
  std::vector<int> asked;
  uint8_t* ReadEntry(int index, int32_t* length) override {
    asked.push_back(index);
    return MemoryEntries::ReadEntry(index, length);
  }
  FILE* OpenEntry(int index, int32_t* length) override {
    asked.push_back(index);
    return MemoryEntries::OpenEntry(index, length);
  }
};

// Entry i of the 256 four-byte entries is (i + seed, seed, i, 0), with the first byte wrapping.
// For seed 7, entry 3 is (10, 7, 3, 0).
std::vector<uint8_t> Table(uint8_t seed) {
  std::vector<uint8_t> t(1024);
  for (int i = 0; i < 256; ++i)
    t[size_t(i) * 4] = uint8_t(i + seed), t[size_t(i) * 4 + 1] = seed, t[size_t(i) * 4 + 2] = uint8_t(i),
                  t[size_t(i) * 4 + 3] = 0;
  return t;
}

// Palette entries 0–15 come from entry 0's table, and entries 16–255 come from entry 32's table
// starting at its first entry. With neither entry present, BuildPalette fails and leaves the 0xEE
// bytes untouched.
TEST(StartupResources, PaletteComesFromEntries32And0) {
  MemoryEntries pack;
  const auto high = Table(100), low = Table(7);
  pack.entries[32] = MakeBmp(16, 15, std::vector<uint8_t>(240, 1), {}, &high);
  pack.entries[0] = MakeBmp(8, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}, {}, &low);
  std::memset(Frame.palette, 0xEE, sizeof Frame.palette);
  ASSERT_TRUE(BuildPalette(pack));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(0, std::memcmp(Frame.palette + i * 4, &low[size_t(i) * 4], 4)) << i;
  for (int i = 16; i < 256; ++i)
    EXPECT_EQ(0, std::memcmp(Frame.palette + i * 4, &high[size_t(i - 16) * 4], 4)) << i;
  // Entry 0 stays as the skin's source bitmap.
  EXPECT_EQ(SourceBitmap(SkinSheetBitmap)->width, 8);
  // Row 1 of the 8 x 2 bitmap holds 9, 10, …, 15, 0, so x = 1 gives 10.
  EXPECT_EQ(SourceBitmap(SkinSheetBitmap)->PixelAt(1, 1), 10);
  MemoryEntries none;
  std::memset(Frame.palette, 0xEE, sizeof Frame.palette);
  EXPECT_FALSE(BuildPalette(none));
  EXPECT_EQ(Frame.palette[100], 0xEE);
  SourceBitmap(SkinSheetBitmap)->Release();
}

// An empty pack still asks for every font entry in the player's order. LoadFonts returns 0, marks
// the palette changed, and leaves the fonts unloaded.
TEST(StartupResources, FontsLoadInThePlayersOrderAndMissingOnesStayEmpty) {
  RecordingEntries pack;
  Frame.paletteChanged = 0;
  EXPECT_EQ(LoadFonts(pack), 0);
  EXPECT_EQ(pack.asked, (std::vector<int>{0, 1, 4, 5, 14, 6, 8, 9, 12}));
  EXPECT_EQ(Frame.paletteChanged, 1);
  EXPECT_FALSE(Kanji6x12.IsLoaded());
  ReleaseFonts();
}

// Numbers 1 to 4 pick four fonts. Anything else, including 0, negative numbers and 5, falls back
// to Kanji6x12. Null text draws nothing and returns 0.
TEST(StartupResources, FontNumbersPickTheServicesFonts) {
  EXPECT_EQ(&KanjiFontByNumber(1), &Kanji5x10);
  EXPECT_EQ(&KanjiFontByNumber(2), &Kanji4x7);
  EXPECT_EQ(&KanjiFontByNumber(3), &Kanji3x6);
  EXPECT_EQ(&KanjiFontByNumber(4), &Kanji6x6);
  EXPECT_EQ(&KanjiFontByNumber(0), &Kanji6x12);
  EXPECT_EQ(&KanjiFontByNumber(-7), &Kanji6x12);
  EXPECT_EQ(&KanjiFontByNumber(5), &Kanji6x12);
  EXPECT_EQ(PutTextByNumber(0, 0, nullptr, 1), 0);
  EXPECT_EQ(PutKanjiTabTextByNumber(0, 0, nullptr, 1, 0), 0);
}

}  // namespace
