/*
 * Draws a pack's contact sheet with the player's own code. DrawPackPreview opens the pack, builds
 * the global palette and loads the fonts. It then turns each readable bitmap entry and each loose
 * sheet into a Picture, whose sprite is decoded at the palette offset its colour table matches. A
 * PreviewFrame holding the pictures is set as the hook of a 1024 x 1024 8-bit memory screen, and
 * that screen's output is written as a PNG. OffsetOfTable reads Frame.palette, so the palette must
 * be built before any picture is loaded.
 */
#include "tools/mkpack/Preview.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/BoundedFile.h"
#include "base/LastError.h"
#include "base/TextHelpers.h"
#include "platform/screen/MemoryScreenOutput.h"
#include "player/fonts/Fonts.h"
#include "player/graphics/CSprite.h"
#include "player/resources/ResourcePack.h"
#include "player/screen/CWindowScreen.h"
#include "player/screen/FrameHook.h"
#include "player/screen/FramePrimitives.h"
#include "tools/mkpack/PackFile.h"

namespace {

constexpr int32_t SheetWidth = 1024, SheetHeight = 1024;
constexpr int32_t LabelColour = 15;

// The palette offset a sheet's colour table was made for: the rotation of
// the palette it matches best.
int32_t OffsetOfTable(const uint8_t* table, int32_t colours) {
  // For each of the 256 rotations, counts the entries whose first three bytes (blue, green, red)
  // equal the rotated palette entry. The strict > keeps the lowest offset on a tie.
  int32_t best = 0, bestMatches = -1;
  for (int32_t offset = 0; offset < 256; ++offset) {
    int32_t matches = 0;
    for (int32_t v = 0; v < colours; ++v) {
      matches += std::memcmp(table + v * 4, Frame.palette + ((v + offset) & 255) * 4, 3) == 0;
    }
    if (matches > bestMatches) best = offset, bestMatches = matches;
  }
  return best;
}

struct Picture {
  std::string label;
  std::unique_ptr<CSprite> sprite = std::make_unique<CSprite>();
};

// Reads a sheet twice: once for its colour table, once with the offset it
// was made for.
bool LoadPicture(const std::vector<uint8_t>& bytes, Picture& picture) {
  // raw is read only to fill table and to report the sheet's size. shown is the copy decoded at
  // the found offset and then encoded into the picture's sprite.
  uint8_t table[256 * 4] = {};
  CSprite raw;
  if (!raw.ReadBmpData(bytes.data(), bytes.size(), table, 0, -1)) return false;
  const int32_t offset = OffsetOfTable(table, 256);
  CSprite shown;
  shown.ReadBmpData(bytes.data(), bytes.size(), nullptr, offset, 0);
  picture.sprite->Encode(shown, nullptr, 0);
  picture.label += " (" + std::to_string(raw.width) + " x " + std::to_string(raw.height) + ", offset " +
                   std::to_string(offset) + ")";
  return true;
}

class PreviewFrame : public IFrameHook {
 public:
  std::vector<Picture> pictures;
  void OnFrame(uint8_t*) override;
};

void PreviewFrame::OnFrame(uint8_t*) {
  Kanji6x12.PutText(8, 4, "tolv.tpk contact sheet", LabelColour);
  // The palette, 16 x 16 swatches with their index numbers.
  for (int32_t i = 0; i < 256; ++i) {
    // Swatches sit on a 22-pixel pitch: index 17 lands at x 30, y 46, with its number 15 pixels
    // below.
    const int32_t x = 8 + (i % 16) * 22, y = 24 + (i / 16) * 22;
    FillRect(x, y, 20, 14, i);
    char number[12];
    std::snprintf(number, sizeof number, "%d", i);
    Kanji3x6.PutText(x, y + 15, number, LabelColour);
  }
  // The fonts.
  struct Line {
    const char* label;
    bool sprite;  // PutText's font number, else PutKanjiText's
    int32_t font;
    int32_t height;
    bool lowerCase, japanese;
  } lines[] = {{"8x8", true, 1, 8, true, false},   {"8x16", true, 2, 16, true, false},
               {"6x8", true, 3, 8, true, false},   {"6x6", true, 0, 6, false, false},
               {"4x7", false, 2, 7, true, false},  {"3x6", false, 3, 6, true, false},
               {"5x10", false, 1, 10, true, true}, {"6x12", false, 0, 12, true, true}};
  // This text is appended only to the lines whose japanese flag is set.
  const char* japanese =
      " \x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x74\x83\x48\x83\x93\x83\x67\x81\x46\x8a\xbf\x8e\x9a\x82\xc6\x89"
      "\xbc"
      "\x96\xbc\x81\x41\xb6\xc0\xb6\xc5";
  int32_t y = 24;
  for (const Line& line : lines) {
    Kanji6x12.PutText(376, y, line.label, LabelColour);
    std::string text = "THE QUICK BROWN FOX 0123456789 !?#$%&()[]";
    if (line.lowerCase) text += " jumps over the lazy dog";
    if (line.japanese) text += japanese;
    // The sprite flag chooses which of the two font calls draws the line.
    if (line.sprite) {
      PutTextByNumber(416, y, text.c_str(), line.font);
    } else {
      PutKanjiTextByNumber(416, y, text.c_str(), 26, line.font);
    }
    y += line.height + 6;
  }
  Kanji6x12.PutTabText(376, y, "tab\tstops\tevery\tfour", 26);
  y = 390;
  int32_t x = 8, rowHeight = 0;
  for (const Picture& p : pictures) {
    // Each picture takes at least 184 pixels, or its width plus 16, so a 300-wide sprite takes
    // 316. A row wraps back to x 8 when the next picture would pass 1024, moving down by the
    // tallest picture's height plus 16, plus 20.
    const int32_t w = p.sprite->width + 16 > 184 ? p.sprite->width + 16 : 184;
    if (x + w > SheetWidth) x = 8, y += rowHeight + 20, rowHeight = 0;
    Kanji6x12.PutText(x, y, p.label.c_str(), LabelColour);
    // The frame is 2 pixels larger than the sprite, which sits 1 pixel inside it, below the
    // 13-pixel label line.
    DrawFrame3D(x, y + 13, p.sprite->width + 2, p.sprite->height + 2, 22, 22, 22);
    p.sprite->Draw(x + 1, y + 14);
    x += w;
    rowHeight = std::max(rowHeight, p.sprite->height + 16);
  }
}

}  // namespace

bool DrawPackPreview(const std::string& packPath, const std::string& png,
                     const std::vector<std::string>& sheets, std::string* error) {
  CResourcePack pack;
  if (!pack.Open(packPath.c_str())) {
    if (error) *error = packPath + ": not a resource pack (" + LastError(FailureSource::File) + ")";
    return false;
  }
  if (!BuildPalette(pack)) {
    if (error) *error = packPath + ": entries 0 and 32 give no palette";
    return false;
  }
  LoadFonts(pack);
  PreviewFrame frame;
  for (int32_t i = 0; i < pack.Count(); ++i) {
    int32_t length = 0;
    std::unique_ptr<uint8_t[]> bytes(pack.ReadEntry(i, &length));
    // Entries that cannot be read, and entries LoadPicture rejects, are left off the sheet without
    // an error.
    if (!bytes) continue;
    Picture p;
    p.label = std::to_string(i) + " " + pack.Name(i);
    if (LoadPicture(std::vector<uint8_t>(bytes.get(), bytes.get() + length), p))
      frame.pictures.push_back(std::move(p));
  }
  for (const std::string& sheet : sheets) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(sheet.c_str(), "rb");
    if (f) {
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
      std::fclose(f);
    }
    Picture p;
    p.label = GetFileName(sheet.c_str(), PathSeparators::SlashOnly);
    // A loose sheet that fails ends the preview with an error. A sheet that cannot be opened reads
    // as empty bytes, so it fails as not an 8-bit BMP.
    if (!LoadPicture(bytes, p)) {
      if (error) *error = sheet + ": not an 8-bit BMP";
      return false;
    }
    frame.pictures.push_back(std::move(p));
  }
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  if (!screen.Open(SheetWidth, SheetHeight, 8)) {
    if (error) *error = "cannot open the memory screen";
    return false;
  }
  screen.SetPalette(Frame.palette);
  Frame.paletteChanged = 0;
  screen.SetFrameHook(&frame);
  screen.Present();
  const bool ok = output.WritePng(png, error);
  screen.Close();
  ReleaseFonts();
  return ok;
}
