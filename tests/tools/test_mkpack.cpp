// tolv-mkpack and the pack it builds: the entries and their sizes, the
// same bytes from every build, every font loading from it with the source
// fonts' glyphs, the builder's refusals, text-art sheets and the contact
// sheet.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/screen/IndexedPng.h"
#include "player/fonts/Fonts.h"
#include "player/graphics/CSprite.h"
#include "player/resources/ResourcePack.h"
#include "support/BitmapFixtures.h"
#include "support/TestPaths.h"
#include "tools/mkpack/AssetFiles.h"
#include "tools/mkpack/PackFile.h"
#include "tools/mkpack/PcfFont.h"

namespace {

namespace fs = std::filesystem;

// Folder of the X11 misc source fonts: SourceCell reads the .pcf.gz files from here, each test
// manifest names it on its "fonts" line, and one build passes it with --fonts.
const std::string FontFolder = "/usr/share/fonts/X11/misc";

// The pack built into the run directory: PackFixture opens it, and the repeat-build test compares
// its bytes with a fresh build.
std::string Pack() { return tolvtest::RunDir() + "/tolv.tpk"; }

// Reads a whole file as bytes. A file that cannot be opened reads as an empty string, so comparing
// two missing files counts as equal.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// status holds the tool's exit code, or -1 when the process did not exit normally (for example,
// when a signal ended it). err holds what it wrote to standard error.
struct ToolRun {
  int status = -1;
  std::string err;
};

// Runs tolv-mkpack with the arguments (quoted by the caller).
ToolRun Mkpack(const std::string& args) {
  static int runs = 0;
  // The pid and a per-process counter keep each capture file apart. For example, the third call in
  // process 4242 writes mkpack_4242_2.err.
  const std::string err =
      tolvtest::TestDir() + "/mkpack_" + std::to_string(getpid()) + "_" + std::to_string(runs++) + ".err";
  // Only standard error goes to the file. The arguments are spliced in as they are, so the shell
  // sees any quoting the caller put in.
  const std::string cmd = tolvtest::BinDir() + "/tolv-mkpack " + args + " 2>" + err;
  const int s = std::system(cmd.c_str());
  // std::system returns a wait status, and WEXITSTATUS means something only when WIFEXITED holds.
  ToolRun r{WIFEXITED(s) ? WEXITSTATUS(s) : -1, Slurp(err)};
  fs::remove(err);
  return r;
}

std::string Scratch(const std::string& name) {
  // Emptied and made anew, so that an out/t.tpk or sheet left by an earlier run with the same pid
  // cannot make a check pass.
  const std::string dir = tolvtest::TestDir() + "/mkpack_" + name + "_" + std::to_string(getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Uses EXPECT rather than ASSERT, because gtest's ASSERT needs a void function. If loading fails,
// the test goes on with whatever the palette holds.
PaletteContract Contract() {
  PaletteContract palette;
  std::string error;
  EXPECT_TRUE(palette.Load(tolvtest::SourceDir() + "/assets/palette.txt", &error)) << error;
  return palette;
}

struct PackFixture : ::testing::Test {
  // An ASSERT in SetUp stops the test body, so no test below reads a pack that did not open.
  void SetUp() override { ASSERT_EQ(pack.Open(Pack().c_str()), 1) << Pack(); }
  // The entry read as a bitmap, with its colour table.
  bool Bitmap(int entry, CSprite& sprite, uint8_t* table) {
    // LoadFromPack reports success as 1. The table may be nullptr when only the pixels are
    // checked.
    return sprite.LoadFromPack(pack, entry, table, 0, -1) == 1;
  }
  CResourcePack pack;  // the player's own reader on the built pack
};

TEST_F(PackFixture, EntriesHoldTheirBitmapsAndGlyphPlanes) {
  ASSERT_EQ(pack.Count(), 33);
  // A width of 0 marks an entry stored as raw bytes, whose height field holds its byte size.
  const struct {
    int entry;
    const char* name;
    int32_t width, height;  // a bitmap, or 0 and the byte size
    int32_t offset;         // the palette offset its colour table is made for
  } cases[] = {{0, "font8x8.bmp", 256, 24, 0},     {1, "font8x16.bmp", 256, 48, 0},
               {4, "kfont6x6.fnt", 0, 390, 0},     {5, "kfont4x7.bmp", 475, 7, 0},
               {6, "kfont6x12.fnt", 0, 109104, 0}, {8, "kfont5x10h.fnt", 0, 2560, 0},
               {9, "kfont5x10k.fnt", 0, 88360, 0}, {12, "font6x8.bmp", 192, 24, 134},
               {14, "kfont3x6.bmp", 380, 6, 0},    {32, "palette.bmp", 128, 120, 16}};
  const PaletteContract palette = Contract();
  // Marks which of the 33 slots the table covers, so the loop below can require every other slot
  // to be empty and unnamed.
  std::vector<bool> named(33, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    named[size_t(c.entry)] = true;
    EXPECT_EQ(pack.Name(c.entry), c.name);
    ASSERT_TRUE(pack.Stored(c.entry));
    if (c.width == 0) {
      EXPECT_EQ(pack.Size(c.entry), c.height);
      continue;
    }
    CSprite sheet;
    // 256 colours of 4 bytes each.
    uint8_t table[1024];
    ASSERT_TRUE(Bitmap(c.entry, sheet, table));
    EXPECT_EQ(sheet.width, c.width);
    EXPECT_EQ(sheet.height, c.height);
    for (int v = 0; v < 256; ++v) {
      // Colour v of an entry's table must be contract colour (v + offset) & 255. For font6x8
      // (offset 134), entry 1 is contract 135, and entry 200 is (200 + 134) & 255 = 78.
      ASSERT_EQ(0, std::memcmp(table + v * 4, palette.colours + ((v + c.offset) & 255) * 4, 4))
          << "colour " << v;
    }
  }
  for (int i = 0; i < 33; ++i) {
    if (named[size_t(i)]) continue;
    EXPECT_FALSE(pack.Stored(i)) << i;
    EXPECT_EQ(pack.Name(i), "") << i;
  }
  // The 8 x 8 sheet's glyphs use colours 1 ... 15; the 6 x 8 sheet's pixels
  // 1 ... 8 (shown from 135).
  const struct { int entry, low, high; } inks[] = {{0, 1, 15}, {1, 1, 15}, {12, 1, 8}};
  for (const auto& c : inks) {
    CSprite sheet;
    ASSERT_TRUE(Bitmap(c.entry, sheet, nullptr));
    int inked = 0;
    for (int y = 0; y < sheet.height; ++y) {
      for (int x = 0; x < sheet.width; ++x) {
        const int v = sheet.PixelAt(x, y);
        if (!v) continue;
        ++inked;
        EXPECT_GE(v, c.low);
        EXPECT_LE(v, c.high);
      }
    }
    // More than 500 inked pixels, so the range checks above cannot pass on a nearly blank sheet.
    EXPECT_GT(inked, 500) << c.entry;
  }
}

TEST(Mkpack, BuildsTheSameBytesEveryTime) {
  const std::string manifest = tolvtest::SourceDir() + "/assets/pack.txt";
  const std::string a = Scratch("twice_a"), b = Scratch("twice_b");
  ASSERT_EQ(Mkpack("build " + manifest + " " + a).status, 0);
  // The second build names the font folder with --fonts, and its bytes must not differ from the
  // first.
  ASSERT_EQ(Mkpack("build " + manifest + " " + b + " --fonts " + FontFolder).status, 0);
  const std::string built = Slurp(a + "/tolv.tpk");
  // The size floor stops two empty or missing outputs from passing the equality checks below,
  // since Slurp reads a missing file as "".
  ASSERT_GT(built.size(), 200000u);
  EXPECT_EQ(built, Slurp(b + "/tolv.tpk"));
  EXPECT_EQ(built, Slurp(Pack()));
  EXPECT_EQ(Slurp(a + "/fonts/NOTICE"), Slurp(tolvtest::SourceDir() + "/assets/fonts/NOTICE"));
  EXPECT_TRUE(fs::exists(tolvtest::RunDir() + "/fonts/NOTICE"));
  // A successful build leaves no .part file beside the pack.
  EXPECT_FALSE(fs::exists(a + "/tolv.tpk.part"));
}

TEST_F(PackFixture, EveryFontLoadsAndThePaletteIsTheContract) {
  ASSERT_TRUE(BuildPalette(pack));
  const PaletteContract palette = Contract();
  // BuildPalette fills Frame.palette, and all 256 entries of 4 bytes must match the contract.
  EXPECT_EQ(0, std::memcmp(Frame.palette, palette.colours, 1024));
  EXPECT_EQ(LoadFonts(pack), 9);
  for (const CKanjiFont* f : {&Kanji6x6, &Kanji4x7, &Kanji3x6, &Kanji6x12, &Kanji5x10})
    EXPECT_TRUE(f->IsLoaded());
  EXPECT_EQ(Font8x8.Advance(), 8);
  EXPECT_EQ(Font6x8.Advance(), 6);
  EXPECT_EQ(Kanji4x7.HalfAdvance(), 5);
  EXPECT_EQ(Kanji3x6.HalfAdvance(), 4);
  // The fonts are globals shared by the tests, so each test that loads them releases them at its
  // end.
  ReleaseFonts();
}

// The source font's glyph of a code, placed in a cell by the baseline.
std::vector<std::string> SourceCell(const std::string& font, uint32_t code, int w, int h, int baseline) {
  CPcfFont pcf;
  EXPECT_TRUE(pcf.Load(FontFolder + "/" + font + ".pcf.gz")) << pcf.Error();
  std::vector<std::string> cell(size_t(h), std::string(size_t(w), '.'));
  const PcfGlyph* g = pcf.Find(code);
  EXPECT_NE(g, nullptr) << font << " " << code;
  if (!g) return cell;
  for (int y = 0; y < g->height; ++y) {
    for (int x = 0; x < g->width; ++x) {
      // The glyph's top row lands on row baseline - ascent, shifted right by its left bearing. For
      // a glyph with ascent 7 on baseline 7, the ink starts on row 0.
      if (g->Ink(x, y)) cell[size_t(baseline - g->ascent + y)][size_t(g->leftBearing + x)] = '#';
    }
  }
  return cell;
}

std::vector<std::string> KanjiCell(const CKanjiFont& font, int32_t code) {
  // Codes below 256 are half-width; all others take two cell widths.
  const int w = code < 256 ? font.Width() : 2 * font.Width(), h = font.Height();
  std::vector<std::string> cell(size_t(h), std::string(size_t(w), '.'));
  const uint8_t* g = font.FindGlyph(code);
  EXPECT_NE(g, nullptr) << code;
  if (!g) return cell;
  // Each row is padded to whole bytes, with the leftmost pixel in the high bit. At width 12, rows
  // take 2 bytes and x = 9 is bit 0x40 of the second byte.
  const int rowBytes = (w + 7) / 8;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (g[y * rowBytes + x / 8] & (0x80 >> (x % 8))) cell[size_t(y)][size_t(x)] = '#';
    }
  }
  return cell;
}

std::vector<std::string> SpriteCell(const CSpriteFont& font, uint8_t code, int w, int h,
                                    std::vector<int>* colours) {
  // A 16 x 16 screen holds the largest cell drawn here (8 x 16). The code is drawn as a
  // one-character string at the top left.
  tolvtest::MemoryScreen frame(16, 16);
  font.PutTextTo(frame.Address(0, 0), std::string(1, char(code)).c_str());
  std::vector<std::string> cell(size_t(h), std::string(size_t(w), '.'));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (frame.At(x, y)) {
        cell[size_t(y)][size_t(x)] = '#';
        if (colours) colours->push_back(frame.At(x, y));
      }
    }
  }
  return cell;
}

TEST_F(PackFixture, SampleGlyphsEqualTheSourceFonts) {
  ASSERT_TRUE(BuildPalette(pack));
  ASSERT_EQ(LoadFonts(pack), 9);
  std::vector<int> colours;
  EXPECT_EQ(SpriteCell(Font8x8, 'A', 8, 8, nullptr), SourceCell("clB8x8", 'A', 8, 8, 7));
  EXPECT_EQ(SpriteCell(Font8x16, 'g', 8, 16, nullptr), SourceCell("clR8x16", 'g', 8, 16, 12));
  EXPECT_EQ(SpriteCell(Font6x8, 'Q', 6, 8, &colours), SourceCell("clR6x8", 'Q', 6, 8, 7));
  // Pixel values 1 to 8 of the 6 x 8 sheet, shown through offset 134, must land on 135 to 142.
  for (int c : colours) EXPECT_TRUE(c >= 135 && c <= 142) << c;
  const struct {
    const CKanjiFont* font;
    int32_t code;
    const char* source;
    uint32_t sourceCode;
    int baseline;
  } kanji[] = {
      {&Kanji6x6, 'A', "clR6x6", 'A', 5},
      {&Kanji6x6, '@', "clR6x6", '@', 5},
      {&Kanji4x7, 'A', "5x7", 'A', 6},
      {&Kanji4x7, 'w', "5x7", 'w', 6},
      {&Kanji3x6, 'k', "4x6", 'k', 5},
      {&Kanji6x12, 'A', "shnm6x12a", 'A', 10},
      {&Kanji6x12, 0x01, "shnm6x12a", 0x01, 10},
      {&Kanji6x12, 0xB1, "shnm6x12r", 0xB1, 10},    // half-width katakana a
      {&Kanji6x12, 0x93FA, "shnmk12", 0x467C, 10},  // the kanji "day", JIS 0x467C
      {&Kanji6x12, 0x82A0, "shnmk12", 0x2422, 10},  // hiragana a
      {&Kanji5x10, 'A', "mplus_j10r-iso", 'A', 9},
      {&Kanji5x10, 0xB1, "mplus_j10r-jisx0201", 0xB1, 9},
      {&Kanji5x10, 0x93FA, "mplus_j10r", 0x467C, 9},
  };
  for (const auto& k : kanji) {
    // The same width rule KanjiCell uses, so both cells have the same shape.
    const int w = k.code < 256 ? k.font->Width() : 2 * k.font->Width();
    EXPECT_EQ(KanjiCell(*k.font, k.code), SourceCell(k.source, k.sourceCode, w, k.font->Height(), k.baseline))
        << k.source << " " << std::hex << k.code;
  }
  // Glyphs drawn by hand where the source's ink leaves the cell.
  GlyphArt redrawn;
  std::string error;
  ASSERT_TRUE(redrawn.Load(tolvtest::SourceDir() + "/assets/fonts/kfont4x7-redrawn.txt", &error)) << error;
  EXPECT_EQ(KanjiCell(Kanji4x7, '#'), redrawn.glyphs['#']);
  ASSERT_TRUE(redrawn.Load(tolvtest::SourceDir() + "/assets/fonts/kfont5x10-redrawn.txt", &error)) << error;
  EXPECT_EQ(KanjiCell(Kanji5x10, 'g'), redrawn.glyphs['g']);
  // The redrawn art keys this glyph by JIS 0x214A, as the table above pairs 0x93FA with JIS
  // 0x467C.
  EXPECT_EQ(KanjiCell(Kanji5x10, 0x8169), redrawn.glyphs[0x214A]);  // the full-width bracket
  EXPECT_EQ(Kanji4x7.FindGlyph(127)[0], 0);                         // 5x7 has no glyph for 127
  ReleaseFonts();
}

// A manifest of its own: the contract palette and one entry or sheet.
std::string Manifest(const std::string& dir, const std::string& lines) {
  const std::string path = dir + "/pack.txt";
  Write(path, "palette " + tolvtest::SourceDir() + "/assets/palette.txt\nfonts " + FontFolder + "\n" + lines);
  return path;
}

TEST(Mkpack, InkOutsideACellFailsUnlessTheGlyphIsDrawnByHand) {
  const std::string dir = Scratch("ink");
  // Glyphs of the 5 x 7 font squeezed into 4-wide cells. Code 0x23 is the first one whose ink does
  // not fit.
  const std::string strip = "entry 0 s.bmp glyph-strip 5x7 cell=4x7 gap=1 baseline=6 codes=33-127 ink=15";
  ToolRun r = Mkpack("build " + Manifest(dir, "pack t.tpk 1\n" + strip + "\n") + " " + dir + "/out");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("5x7 glyph 0x23 has ink outside its 4 x 7 cell"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pack.txt:4"), std::string::npos) << r.err;
  // A refused build writes no pack.
  EXPECT_FALSE(fs::exists(dir + "/out/t.tpk"));
  // Baseline 7 puts the bottom row of 5x7 outside the cell.
  r = Mkpack("build " +
             Manifest(dir, "pack t.tpk 1\nentry 0 s.bmp glyph-run 5x7 cell=5x7 baseline=7 codes=103-103\n") +
             " " + dir + "/out");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("row 7"), std::string::npos) << r.err;
  const std::string glyphs = tolvtest::SourceDir() + "/assets/fonts/kfont4x7-redrawn.txt";
  // The same strip builds once the glyphs file supplies a hand-drawn 0x23 in place of the
  // source's.
  r = Mkpack("build " + Manifest(dir, "pack t.tpk 1\n" + strip + " glyphs=" + glyphs + "\n") + " " + dir +
             "/out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir + "/out/t.tpk"));
}

TEST(Mkpack, RefusesManifestsItCannotFollow) {
  const std::string dir = Scratch("bad");
  const char* cases[] = {
      "pack t.tpk 2\nentry 2 a.bmp palette-sheet\n",  // index past the count
      "pack t.tpk 2\nentry 0 a.bmp palette-sheet\nentry 0 b.bmp palette-sheet\n",
      "pack t.tpk 2\nentry 0 a-name-of-twenty-chars palette-sheet\n",
      "pack t.tpk 2\nentry 0 a.bmp glyph-run nofont cell=6x6 baseline=5 codes=32-96\n",
      "pack t.tpk 2\nentry 0 a.bmp wobble\n",
      "pack t.tpk 2\nentry 0 a.bmp glyph-run clR6x6 cell=6x6 baseline=5 codes=96-32\n",
      "sheet a.bmp missing-art.txt\n",
  };
  for (const char* lines : cases) {
    const ToolRun r = Mkpack("build " + Manifest(dir, lines) + " " + dir + "/out");
    // Each manifest is refused with status 1 and a message on standard error.
    EXPECT_EQ(r.status, 1) << lines;
    EXPECT_FALSE(r.err.empty()) << lines;
  }
  // Status 2 marks a command line the tool cannot use; a manifest file that does not exist gives 1
  // instead.
  EXPECT_EQ(Mkpack("").status, 2);
  EXPECT_EQ(Mkpack("build onlyone").status, 2);
  EXPECT_EQ(Mkpack("build a b --colour").status, 2);
  EXPECT_EQ(Mkpack("preview").status, 2);
  EXPECT_EQ(Mkpack("build " + dir + "/none.txt " + dir).status, 1);
}

TEST(Mkpack, TextArtBecomesSheetsInThePalettesColours) {
  const std::string dir = Scratch("art");
  // A 6 x 3 sheet whose keys map characters to palette indices, stored relative to offset 16. '.'
  // is left unkeyed, so it stays 0.
  Write(dir + "/panel.txt",
        "# a small panel\nsize 6 3\noffset 16\nkey a 17\nkey # 31\nkey x 15\nart\n"
        "aaaaaa\n"
        "a.##.a\n"
        "axxxxa\n");
  // A sheet with a colour table of its own: 4 entries, of which colours 1 to 3 are set, with keys
  // shown from offset 208.
  Write(dir + "/texture.txt",
        "offset 208\ncolours own 4\ncolour 1 ff0000\ncolour 2 00ff00\ncolour 3 0000ff\nkey r 209\nkey g 210\n"
        "key b 211\nart\nrgb.\n.bgr\n");
  const std::string manifest =
      Manifest(dir, "sheet panel.bmp panel.txt\nsheet sub/texture.bmp texture.txt\n");
  ToolRun r = Mkpack("build " + manifest + " " + dir + "/out");
  ASSERT_EQ(r.status, 0) << r.err;
  const PaletteContract palette = Contract();
  CSprite panel;
  uint8_t table[1024];
  ASSERT_EQ(panel.LoadBmp((dir + "/out/panel.bmp").c_str(), table, 16, -1), 1);
  ASSERT_EQ(panel.width, 6);
  ASSERT_EQ(panel.height, 3);
  EXPECT_EQ(panel.PixelAt(0, 0), 17);  // key a: index 17 shown at offset 16
  EXPECT_EQ(panel.PixelAt(1, 1), 0);   // '.' transparent
  EXPECT_EQ(panel.PixelAt(2, 1), 31);
  EXPECT_EQ(panel.PixelAt(1, 2), 15);  // 15 - 16 wraps to 255, shown as 15 again
  for (int v = 0; v < 256; ++v)
    EXPECT_EQ(0, std::memcmp(table + v * 4, palette.colours + ((v + 16) & 255) * 4, 4));
  CSprite texture;
  // Zeroed, so entries the sheet does not supply read as 0.
  uint8_t own[1024] = {};
  ASSERT_EQ(texture.LoadBmp((dir + "/out/sub/texture.bmp").c_str(), own, 208, -1), 1);
  EXPECT_EQ(texture.PixelAt(0, 0), 209);
  // (3, 1) is the 'r' at the end of the row ".bgr".
  EXPECT_EQ(texture.PixelAt(3, 1), 209);
  // BMP colour entries are stored as blue, green, red, reserved, so red is byte 2 of entry 1.
  EXPECT_EQ(own[4 + 2], 0xFF);  // colour 1: red
  EXPECT_EQ(own[8 + 1], 0xFF);  // colour 2: green
  EXPECT_EQ(own[12], 0xFF);     // colour 3: blue
  EXPECT_EQ(own[16], 0);        // only 4 entries
  // A failing build leaves the sheet it wrote before as it was.
  const std::string good = Slurp(dir + "/out/panel.bmp");
  Write(dir + "/panel.txt", "size 6 3\nkey a 17\nart\naaaaaa\naa?aaa\naaaaaa\n");
  r = Mkpack("build " + manifest + " " + dir + "/out");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("panel.txt:5: no key for '?'"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(dir + "/out/panel.bmp"), good);
  const char* bad[] = {"size 4 2\nkey a 17\nart\naaaa\n",    // too few rows
                       "size 4 1\nkey a 17\nart\naaa\n",     // a short row
                       "offset 16\nkey a 16\nart\naa\n",     // stores 0
                       "colours own 2\nkey a 5\nart\naa\n",  // past its own colours
                       "key ab 5\nart\naa\n",
                       "wobble\nart\naa\n",
                       "key a 5\n"};  // no art
  for (const char* art : bad) {
    Write(dir + "/panel.txt", art);
    // Each of these art files makes the whole build fail with status 1.
    EXPECT_EQ(Mkpack("build " + manifest + " " + dir + "/out").status, 1) << art;
  }
}

TEST(Mkpack, PreviewDrawsAContactSheetOfThePack) {
  const std::string dir = Scratch("preview");
  const std::string png = dir + "/sheet.png";
  // A 4 x 2 bitmap, passed as an extra file to draw on the contact sheet after the pack.
  const auto extra = tolvtest::MakeBmp(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  Write(dir + "/extra.bmp", std::string(extra.begin(), extra.end()));
  const ToolRun r = Mkpack("preview " + Pack() + " " + png + " " + dir + "/extra.bmp");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<uint8_t> pixels, palette;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ReadIndexedPng(png, pixels, w, h, palette));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1024);
  // The PNG's palette must be the contract's 256 colours.
  EXPECT_EQ(0, std::memcmp(palette.data(), Contract().colours, 1024));
  int colours[256] = {};
  for (uint8_t p : pixels) ++colours[p];
  int used = 0;
  for (int c : colours) used += c > 0;
  // The sheet uses every one of the 256 indices at least once.
  EXPECT_EQ(used, 256);  // every swatch
  // A pack that does not exist, or an extra bitmap that does not exist, gives status 1.
  EXPECT_EQ(Mkpack("preview " + dir + "/none.tpk " + png).status, 1);
  EXPECT_EQ(Mkpack("preview " + Pack() + " " + png + " " + dir + "/missing.bmp").status, 1);
}

}  // namespace
