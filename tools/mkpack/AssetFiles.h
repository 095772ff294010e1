#pragma once
// The asset builder's small file formats: the palette contract, standard
// 8-bit BMP files, text art and hand-drawn glyphs.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// palette.txt: 256 lines "INDEX RRGGBB USERS..." in index order; lines
// starting with '#' and empty lines are comments.
struct PaletteContract {
  uint8_t colours[256 * 4] = {};  // blue, green, red, 0
  std::string users[256];
  bool Load(const std::string& path, std::string* error);
  // The colour table of a sheet loaded with a palette offset: entry v is
  // palette index (v + offset) modulo 256, so viewers show true colours.
  std::vector<uint8_t> TableFor(int32_t offset) const;
};

// A standard 8-bit BMP: 40-byte information header, the colour table
// (4 bytes an entry), rows bottom-up padded to 4 bytes.
std::vector<uint8_t> EncodeBmp(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                               const std::vector<uint8_t>& colourTable);

// A picture in text: one character a pixel, '.' transparent (0).
//
//   size W H          optional: every art row then has W characters, H rows
//   offset N          the sheet is loaded with this palette offset
//   key C INDEX       character C shows palette index INDEX (stored as
//                     INDEX - offset); C may be any character but '.'
//   colours own N     the sheet carries N colours of its own (pixel values
//   colour V RRGGBB   1 ... N - 1, colour entry V) instead of the palette's
//   art               the picture's rows follow, to the end of the file
struct TextArt {
  int32_t width = 0, height = 0, offset = 0;
  int32_t ownColours = 0;  // 0: the sheet's table is the palette's
  std::vector<uint8_t> ownTable;
  std::vector<uint8_t> pixels;  // stored values, top-down
  bool Load(const std::string& path, std::string* error);
};

// Hand-drawn glyphs: blocks of "glyph CODE" followed by rows of '#' (ink)
// and '.', CODE below 0x100 a half-width code, else a JIS X 0208 code
// (row << 8 | cell) of a full-width glyph twice as wide.
struct GlyphArt {
  std::map<uint32_t, std::vector<std::string>> glyphs;
  bool Load(const std::string& path, std::string* error);
};

// Reads a whole file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
// Writes a whole file through a temporary beside it and a rename, so a
// failure leaves no half-written file. False, with *error set, on failure.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
