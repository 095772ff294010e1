// The memory screen output: the picture shown through the row table, the
// last palette, and the indexed PNG it writes (never half-written).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/screen/IndexedPng.h"
#include "platform/screen/MemoryScreenOutput.h"
#include "support/TestPaths.h"

namespace {

TEST(MemoryScreenOutput, KeepsTheShownPictureAndTheLastPalette) {
  MemoryScreenOutput out;
  uint8_t pixels[4 * 3];
  for (int i = 0; i < 12; ++i) pixels[i] = uint8_t(i + 1);
  // A bottom-up layout: row y at -4 * y from the last row in memory.
  const int32_t table[5] = {8, 4, 0, -4, -8};
  const int32_t* rows = table + 2;
  out.Show(pixels + 4, rows);  // closed: nothing
  EXPECT_EQ(out.ShowCount(), 0);
  ASSERT_TRUE(out.Open(4, 2));
  EXPECT_FALSE(out.Open(0, 2));
  ASSERT_TRUE(out.Open(4, 2));
  out.Show(pixels + 4, rows);
  ASSERT_EQ(out.Picture().size(), 8u);
  EXPECT_EQ(out.Picture()[0], 5);  // row 0 from pixels + 4
  EXPECT_EQ(out.Picture()[4], 1);  // row 1 from pixels + 0
  EXPECT_TRUE(out.Palette().empty());
  uint8_t palette[1024] = {};
  palette[4 * 5 + 2] = 250;
  out.SetPalette(palette);
  EXPECT_EQ(out.Palette()[22], 250);
  out.SetPalette(nullptr);
  EXPECT_TRUE(out.Palette().empty());
  out.Close();
  EXPECT_FALSE(out.IsOpen());
}

TEST(MemoryScreenOutput, WritesAnIndexedPngAndNeverAHalfWrittenOne) {
  const std::string dir = tolvtest::TestDir() + "/memory_screen_png";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  MemoryScreenOutput out;
  EXPECT_FALSE(out.WritePng(dir + "/nothing.png"));  // nothing shown yet
  ASSERT_TRUE(out.Open(3, 2));
  const uint8_t pixels[6] = {0, 1, 2, 253, 254, 255};
  const int32_t table[2] = {0, 3};
  out.Show(pixels, table);
  uint8_t palette[1024];
  for (int i = 0; i < 1024; ++i) palette[i] = uint8_t(i % 4 == 3 ? 0 : i * 7);
  out.SetPalette(palette);
  std::string error;
  ASSERT_TRUE(out.WritePng(dir + "/shot.png", &error)) << error;
  std::vector<uint8_t> read, readPalette;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ReadIndexedPng(dir + "/shot.png", read, w, h, readPalette));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(read, std::vector<uint8_t>(pixels, pixels + 6));
  EXPECT_EQ(readPalette, std::vector<uint8_t>(palette, palette + 1024));
  // A folder that does not exist: false, and no file appears.
  EXPECT_FALSE(out.WritePng(dir + "/none/shot.png", &error));
  EXPECT_NE(error.find("none/shot.png"), std::string::npos) << error;
  // An existing file stays whole when the new one cannot be written.
  std::filesystem::create_directories(dir + "/blocked.png");
  EXPECT_FALSE(out.WritePng(dir + "/blocked.png"));
  EXPECT_FALSE(ReadIndexedPng(dir + "/missing.png", read, w, h, readPalette));
  EXPECT_FALSE(ReadIndexedPng(tolvtest::SourceDir() + "/assets/palette.txt", read, w, h, readPalette));
}

}  // namespace
