// Reading 8-bit BMP files: standard files read right, anything else is
// refused and the sprite keeps its picture.
#include <gtest/gtest.h>

#include <fstream>

#include "player/graphics/CSprite.h"
#include "support/BitmapFixtures.h"
#include "support/TestPaths.h"

namespace {

using tolvtest::BmpShape;
using tolvtest::MakeBmp;

// Every seventh pixel (index 0, 7, 14 and so on) is 0, so the offset's skipping of zero is
// exercised. Other pixels are i % 250 + 1, for example index 8 gives 9.
std::vector<uint8_t> Ramp(int32_t w, int32_t h) {
  std::vector<uint8_t> p(size_t(w) * size_t(h));
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i % 7 == 0 ? 0 : i % 250 + 1);
  return p;
}

// Checks that the sprite is a plain pixel grid of the given size. Each non-zero source pixel must
// read back plus offset, wrapping modulo 256, and each zero must stay 0.
void ExpectPicture(const CSprite& s, int32_t w, int32_t h, const std::vector<uint8_t>& pixels,
                   int32_t offset) {
  ASSERT_EQ(s.width, w);
  ASSERT_EQ(s.height, h);
  ASSERT_FALSE(s.IsRuns());
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t v = pixels[size_t(y) * size_t(w) + size_t(x)];
      ASSERT_EQ(s.PixelAt(x, y), v ? uint8_t(v + offset) : 0) << x << "," << y;
    }
  }
}

TEST(ReadBmp, AddsThePaletteOffsetToEveryPixelButZero) {
  const std::vector<uint8_t> pixels = {1, 0, 2, 0, 3, 0, 4, 5, 0, 250, 6, 0, 7, 0, 8};
  const auto file = MakeBmp(5, 3, pixels);
  CSprite s;
  ASSERT_EQ(s.ReadBmpData(file.data(), file.size(), nullptr, 16, 0), 1);
  ExpectPicture(s, 5, 3, pixels, 16);
  EXPECT_EQ(s.PixelAt(4, 1), uint8_t(250 + 16));  // modulo 256
  // Row 1 is 0, 4, 5, 0, 250. So x = 1 is 4 + 16 = 20, and x = 4 is (250 + 16) mod 256 = 10.
  EXPECT_EQ(s.PixelAt(1, 1), 20);                 // the middle row gets it too
}

// The number of colours copied is the smaller of the file's table size and the count asked for. -1
// asks for all, and 0 or any other negative copies none. A colour field of 0 stands for 256
// entries. The table's entry i has bytes i and 255 - i. Entries past the copied count, checked up
// to 258, must keep 0xCC.
TEST(ReadBmp, CopiesAsManyColoursAsAskedAndTheFileHas) {
  const struct {
    int32_t written, field, asked, copied;
  } cases[] = {{256, 0, -1, 256}, {16, 16, -1, 16}, {16, 16, 240, 16}, {256, 256, 240, 240},
               {256, 0, 16, 16},  {256, 256, 0, 0}, {256, 256, -7, 0}, {2, 2, 300, 2}};
  for (const auto& c : cases) {
    BmpShape shape;
    shape.colours = c.written;
    shape.colourField = c.field;
    const auto file = MakeBmp(4, 1, {1, 1, 1, 1}, shape);
    uint8_t colours[260 * 4];
    std::memset(colours, 0xCC, sizeof colours);
    CSprite s;
    ASSERT_EQ(s.ReadBmpData(file.data(), file.size(), colours, 0, c.asked), 1);
    for (int32_t i = 0; i < 258; ++i) {
      if (i < c.copied) {
        EXPECT_EQ(colours[i * 4], uint8_t(i)) << "entry " << i;
        EXPECT_EQ(colours[i * 4 + 1], uint8_t(255 - i));
      } else {
        EXPECT_EQ(colours[i * 4], 0xCC) << "entry " << i << " of " << c.written << " asked " << c.asked;
      }
    }
  }
}

// Each layout must give back the same pixels: rows padded to 4 bytes, width 1, a gap before the
// pixel data, top-down rows, a 124-byte header and a 16-colour table.
TEST(ReadBmp, ReadsStandardFilesOfEveryLayout) {
  const struct {
    const char* what;
    int32_t w, h;
    BmpShape shape;
  } cases[] = {
      {"odd width, rows padded to 4", 5, 3, {}},
      {"width 1", 1, 4, {}},
      {"pixels at the data offset past the table", 6, 2, {.gapAfterTable = 10}},
      {"top-down (negative height)", 7, 3, {.topDown = true}},
      {"a 124-byte information header", 5, 2, {.infoSize = 124}},
      {"16 colours", 4, 4, {.colours = 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pixels = Ramp(c.w, c.h);
    const auto file = MakeBmp(c.w, c.h, pixels, c.shape);
    CSprite s;
    ASSERT_EQ(s.ReadBmpData(file.data(), file.size(), nullptr, 0, 0), 1);
    ExpectPicture(s, c.w, c.h, pixels, 0);
  }
}

// Each case first loads a 3 x 2 picture. It then reads a broken file asking for all colours, which
// must fail without changing the picture or the colour buffer. Widths and heights above 4096 are
// refused. A height of 4096 is refused here because the file is too short to hold it.
TEST(ReadBmp, RefusesWhatIsNotACompleteUncompressedEightBitFile) {
  const auto pixels = Ramp(8, 4);
  auto good = MakeBmp(8, 4, pixels);
  // This copy of the good file has a little-endian 32-bit value at the given header offset. The
  // offsets used are 10 for the data offset, 14 for the header size, 18 for the width, 22 for the
  // height, 30 for compression and 46 for the colour count.
  auto withField = [&](size_t at, uint32_t v) {
    auto f = good;
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    return f;
  };
  auto bits4 = good;
  // Byte 28 is the low byte of the bits-per-pixel field.
  bits4[28] = 4;
  const struct {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"short file header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"short information header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"no BM",
       [&] {
         auto f = good;
         f[1] = 'X';
         return f;
       }()},
      {"width 0", withField(18, 0)},
      {"width 4097", withField(18, 4097)},
      {"negative width", withField(18, uint32_t(-8))},
      {"height 0", withField(22, 0)},
      {"height 4097", withField(22, 4097)},
      {"height -4097", withField(22, uint32_t(-4097))},
      {"257 colours", withField(46, 257)},
      {"4 bits a pixel", bits4},
      {"run-length compressed", withField(30, 1)},
      {"information header of 12 bytes", withField(14, 12)},
      {"information header past the end", withField(14, 100000)},
      {"one pixel short", MakeBmp(8, 4, pixels, {.cutPixels = 1})},
      {"colour table cut", std::vector<uint8_t>(good.begin(), good.begin() + 54 + 500)},
      {"data offset past the end", withField(10, 1 << 30)},
      {"huge height from a small file", withField(22, 4096)},
  };
  const auto before = MakeBmp(3, 2, {1, 2, 3, 4, 5, 6});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSprite s;
    ASSERT_EQ(s.ReadBmpData(before.data(), before.size(), nullptr, 0, 0), 1);
    uint8_t colours[1024];
    std::memset(colours, 0xAB, sizeof colours);
    EXPECT_EQ(s.ReadBmpData(c.file.data(), c.file.size(), colours, 0, -1), 0);
    ExpectPicture(s, 3, 2, {1, 2, 3, 4, 5, 6}, 0);  // the sprite keeps its picture
    EXPECT_EQ(colours[0], 0xAB);                    // and the colours stay
  }
}

// A path, a pack entry and an open stream all read the same file. Each failed load returns 0 and
// leaves the earlier picture, with its offset still applied.
TEST(ReadBmp, FromAFileAStreamAndThePack) {
  const auto pixels = Ramp(9, 5);
  const auto file = MakeBmp(9, 5, pixels);
  const std::string path = tolvtest::TestDir() + "/readbmp.bmp";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  CSprite s;
  ASSERT_EQ(s.LoadBmp(path.c_str(), nullptr, 1, 0), 1);
  ExpectPicture(s, 9, 5, pixels, 1);
  EXPECT_EQ(s.LoadBmp((path + ".missing").c_str(), nullptr, 0, 0), 0);
  EXPECT_EQ(s.LoadBmp(tolvtest::TestDir().c_str(), nullptr, 0, 0), 0);  // a folder
  EXPECT_EQ(s.LoadBmp(nullptr, nullptr, 0, 0), 0);
  ExpectPicture(s, 9, 5, pixels, 1);

  tolvtest::MemoryEntries pack;
  pack.entries[3] = file;
  // Rows 9 pixels wide are padded to 12 bytes, and the last row is stored last. Cutting 4 bytes
  // therefore drops 3 padding bytes and one pixel.
  pack.entries[4] = std::vector<uint8_t>(file.begin(), file.end() - 4);  // into the last row's pixels
  CSprite p;
  ASSERT_EQ(p.LoadFromPack(pack, 3, nullptr, 2, 0), 1);
  ExpectPicture(p, 9, 5, pixels, 2);
  EXPECT_EQ(p.LoadFromPack(pack, 4, nullptr, 0, 0), 0);  // a pixel short
  EXPECT_EQ(p.LoadFromPack(pack, 5, nullptr, 0, 0), 0);  // missing
  ExpectPicture(p, 9, 5, pixels, 2);

  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // A stated length one byte past the file's size must fail because the stream runs out.
  EXPECT_EQ(p.ReadBmp(f, int64_t(file.size()) + 1, nullptr, 0, 0), 0);  // the stream ends first
  std::fclose(f);
}

}  // namespace
