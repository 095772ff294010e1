// The demo plug-ins' sheets: the asset builder writes the same bytes on two
// builds, and the player's BMP reader finds the sizes, colour counts and
// pixel values the plug-ins rely on; the textures wrap at 128 both ways.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "player/graphics/CSprite.h"
#include "support/TestPaths.h"

namespace {

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t ColourCount(const std::vector<char>& bmp) {
  if (bmp.size() < 54) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(bmp.data()) + 46;
  const uint32_t used = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
  return used ? used : 256;
}

struct Sheet {
  const char* name;
  int32_t width, height;
  uint32_t colours;
  int32_t low, high;  // pixel values, 0 (clear) aside
  bool wraps;
};

const Sheet Sheets[] = {{"water.bmp", 128, 128, 48, 1, 47, true},
                        {"tunnel.bmp", 128, 128, 48, 1, 47, true},
                        {"statusline.bmp", 368, 41, 256, 1, 15, false},
                        {"trackview.bmp", 368, 152, 256, 1, 63, false}};

TEST(DemoArt, TwoBuildsWriteTheSameBytes) {
  const std::string base = tolvtest::TestDir() + "/demo-art";
  std::filesystem::remove_all(base);
  for (const char* dir : {"/a", "/b"}) {
    const std::string cmd =
        tolvtest::BinDir() + "/tolv-mkpack build " + tolvtest::SourceDir() + "/assets/pack.txt " + base + dir;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  for (const Sheet& s : Sheets) {
    const auto a = Bytes(base + "/a/" + s.name), b = Bytes(base + "/b/" + s.name);
    ASSERT_FALSE(a.empty()) << s.name;
    EXPECT_EQ(a, b) << s.name;
    EXPECT_EQ(a, Bytes(tolvtest::RunDir() + "/" + s.name)) << s.name;
  }
  std::filesystem::remove_all(base);
}

TEST(DemoArt, SizesColoursAndPixelValues) {
  for (const Sheet& s : Sheets) {
    SCOPED_TRACE(s.name);
    const std::string path = tolvtest::RunDir() + "/" + s.name;
    EXPECT_EQ(ColourCount(Bytes(path)), s.colours);
    CSprite sheet;
    ASSERT_EQ(sheet.LoadBmp(path.c_str(), nullptr, 0, 0), 1);
    ASSERT_EQ(sheet.width, s.width);
    ASSERT_EQ(sheet.height, s.height);
    EXPECT_EQ(sheet.width % 4, 0);
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) {
        const int32_t v = sheet.PixelAt(x, y);
        if (s.wraps) {
          ASSERT_NE(v, 0) << x << "," << y;  // no clear texel
        }
        if (v) {
          ASSERT_TRUE(v >= s.low && v <= s.high) << x << "," << y << ": " << v;
        }
      }
    if (s.wraps) {
      // No seam at the wrap that is worse than the worst one inside.
      auto columnStep = [&](int32_t a, int32_t b) {
        double sum = 0;
        for (int32_t i = 0; i < 128; ++i) sum += std::abs(sheet.PixelAt(a, i) - sheet.PixelAt(b, i));
        return sum / 128;
      };
      auto rowStep = [&](int32_t a, int32_t b) {
        double sum = 0;
        for (int32_t i = 0; i < 128; ++i) sum += std::abs(sheet.PixelAt(i, a) - sheet.PixelAt(i, b));
        return sum / 128;
      };
      double worstColumn = 0, worstRow = 0;
      for (int32_t j = 0; j < 127; ++j) {
        worstColumn = std::max(worstColumn, columnStep(j, j + 1));
        worstRow = std::max(worstRow, rowStep(j, j + 1));
      }
      EXPECT_LE(columnStep(127, 0), worstColumn + 0.5);
      EXPECT_LE(rowStep(127, 0), worstRow + 0.5);
    }
  }
  // The status line's parts lie where its sprite table cuts them.
  CSprite sheet;
  ASSERT_EQ(sheet.LoadBmp((tolvtest::RunDir() + "/statusline.bmp").c_str(), nullptr, 0, 0), 1);
  EXPECT_NE(sheet.PixelAt(274, 9), 0);
  EXPECT_NE(sheet.PixelAt(365, 25), 0);

  // The status viewer's lit keys are value 63 (index 79, the top of the
  // ramp its colour series steps down); its parts fill their cut boxes.
  CSprite viewer;
  ASSERT_EQ(viewer.LoadBmp((tolvtest::RunDir() + "/trackview.bmp").c_str(), nullptr, 0, 0), 1);
  for (int32_t x : {32, 33, 34, 37, 41, 45, 46}) EXPECT_EQ(viewer.PixelAt(x, 11 - 4 * (x == 37)), 63) << x;
  EXPECT_EQ(viewer.PixelAt(26, 12), 20 - 16);  // octave strip edge
  EXPECT_EQ(viewer.PixelAt(0, 80), 36 - 16);   // row marker; selected: 38
  EXPECT_NE(viewer.PixelAt(3, 88), 0);         // channel icon
  EXPECT_NE(viewer.PixelAt(2, 96), 0);         // MIDI icon
  EXPECT_NE(viewer.PixelAt(367, 151), 0);      // header strip
}

}  // namespace
