#pragma once
// The asset builder's reader of X11 PCF bitmap fonts (gzip-compressed or
// plain), as Debian ships them in /usr/share/fonts/X11/misc: metrics,
// glyph bitmaps, encodings, the font's ascent and its properties.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PcfGlyph {
  int32_t leftBearing = 0;  // ink's first column from the origin
  int32_t ascent = 0;       // ink rows above the baseline
  int32_t width = 0;        // ink columns
  int32_t height = 0;       // ink rows
  // height rows of width bits, 1 = ink.
  std::vector<std::vector<uint8_t>> bits;
  bool Ink(int32_t x, int32_t y) const { return bits[size_t(y)][size_t(x)] != 0; }
};

class CPcfFont {
 public:
  // False, with Error() set, when the file cannot be read or is no PCF font.
  bool Load(const std::string& path);
  const std::string& Error() const { return error; }

  // The glyph of an encoded code (byte 1 << 8 | byte 2), or null.
  const PcfGlyph* Find(uint32_t code) const;
  int32_t FontAscent() const { return fontAscent; }
  int32_t FontDescent() const { return fontDescent; }
  // A text property (COPYRIGHT, NOTICE, FONT ...), empty when missing.
  std::string Property(const std::string& name) const;

 private:
  bool Fail(const std::string& why);

  std::string error;
  std::string path;
  int32_t fontAscent = 0;
  int32_t fontDescent = 0;
  std::map<uint32_t, size_t> codes;  // code -> glyph index
  std::vector<PcfGlyph> glyphs;
  std::map<std::string, std::string> properties;
};
