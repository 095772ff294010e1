/*
 * Reads and writes the asset builder's small formats. PaletteContract::Load fills 256
 * blue-green-red-zero entries and their user notes. TableFor rotates them into a colour table for
 * a palette offset, which EncodeBmp joins with TextArt's stored pixels into an 8-bit bottom-up
 * BMP. GlyphArt::Load gathers '#' and '.' rows under glyph codes. The loaders report failures
 * through Fail as "file: reason" or "file:line: reason".
 */
#include "tools/mkpack/AssetFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ByteOrder.h"
#include "base/ReplaceFile.h"

namespace {

// Always returns false, so loaders can end with return Fail(...); a null error pointer is allowed.
bool Fail(std::string* error, const std::string& where, const std::string& why) {
  if (error) *error = where + ": " + why;
  return false;
}

std::string At(const std::string& path, int line) { return path + ":" + std::to_string(line); }

// Parses in base 0, so "10", "0x10" and "010" give 10, 16 and 8. The empty test is needed because
// strtoll on "" leaves end at the terminator, which would pass the *end test.
bool ParseInt(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (errno || *end) return false;
  out = v;
  return true;
}

// Takes exactly six hex digits and stores them blue first, with a zero fourth byte: "FF8000" gives
// 00, 80, FF, 0.
bool ParseRgb(const std::string& s, uint8_t* bgr) {
  if (s.size() != 6) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 16);
  if (*end) return false;
  bgr[0] = uint8_t(v), bgr[1] = uint8_t(v >> 8), bgr[2] = uint8_t(v >> 16), bgr[3] = 0;
  return true;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[2];
  WriteLe16(bytes, uint16_t(v));
  out.insert(out.end(), bytes, bytes + 2);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[4];
  WriteLe32(bytes, v);
  out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace

// Indices must run 0, 1, 2 ... with none skipped or repeated, and the file must end with exactly
// 256 of them. The rest of a line after the colour becomes that entry's users text.
bool PaletteContract::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) return Fail(error, path, "cannot be read");
  std::string text;
  int32_t next = 0;
  for (int line = 1; std::getline(in, text); ++line) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    std::string index, rgb;
    words >> index >> rgb;
    int64_t i = 0;
    if (!ParseInt(index, i) || i != next)
      return Fail(error, At(path, line), "expected index " + std::to_string(next));
    if (!ParseRgb(rgb, colours + i * 4)) return Fail(error, At(path, line), "colour is not RRGGBB");
    std::getline(words >> std::ws, users[i]);
    ++next;
    if (next > 256) return Fail(error, At(path, line), "more than 256 entries");
  }
  if (next != 256) return Fail(error, path, "has " + std::to_string(next) + " entries, not 256");
  return true;
}

// The rotation wraps both ways. With offset 16, entry 0 is palette 16 and entry 250 is palette 10;
// with offset -1, entry 0 is palette 255.
std::vector<uint8_t> PaletteContract::TableFor(int32_t offset) const {
  std::vector<uint8_t> table(256 * 4);
  for (int32_t v = 0; v < 256; ++v) std::memcpy(&table[size_t(v) * 4], colours + ((v + offset) & 255) * 4, 4);
  return table;
}

std::vector<uint8_t> EncodeBmp(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                               const std::vector<uint8_t>& colourTable) {
  const uint32_t colours = uint32_t(colourTable.size() / 4);
  // Rows are padded to a multiple of 4 bytes, so width 5 gives stride 8. With 256 colours the
  // pixels start at 14 + 40 + 1024 = 1078.
  const uint32_t stride = (uint32_t(width) + 3) & ~3u;
  const uint32_t dataOffset = 14 + 40 + colours * 4;
  std::vector<uint8_t> out;
  out.reserve(dataOffset + stride * uint32_t(height));
  out.push_back('B');
  out.push_back('M');
  Put32(out, dataOffset + stride * uint32_t(height));
  Put32(out, 0);
  Put32(out, dataOffset);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));  // positive: bottom-up
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);  // uncompressed
  Put32(out, stride * uint32_t(height));
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, colours);
  Put32(out, 0);
  out.insert(out.end(), colourTable.begin(), colourTable.end());
  // Rows go out last row first because the positive height marks the image bottom-up. pixels must
  // hold width * height values, top row first.
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* row = pixels.data() + size_t(y) * size_t(width);
    out.insert(out.end(), row, row + width);
    out.insert(out.end(), stride - uint32_t(width), 0);
  }
  return out;
}

// "colour" lines need an earlier "colours own", because their index is checked against ownColours
// and written into ownTable. A key's index is stored as (index - offset) & 255: with offset 16,
// index 20 stores 4, index 5 stores 245, and index 16 stores 0, which is refused as transparent.
bool TextArt::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) return Fail(error, path, "cannot be read");
  std::map<char, int64_t> keys;
  std::vector<std::string> rows;
  std::string text;
  bool art = false;
  int artLine = 0;
  for (int line = 1; std::getline(in, text); ++line) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // After "art", every line is a picture row, even a blank one or one starting with '#'.
    if (art) {
      rows.push_back(text);
      continue;
    }
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    std::string word, a, b;
    words >> word >> a >> b;
    int64_t x = 0, y = 0;
    if (word == "art") {
      art = true;
      artLine = line + 1;
    } else if (word == "size" && ParseInt(a, x) && ParseInt(b, y) && x > 0 && y > 0 && x <= 4096 &&
               y <= 4096) {
      width = int32_t(x), height = int32_t(y);
    } else if (word == "offset" && ParseInt(a, x)) {
      offset = int32_t(x);
    } else if (word == "key" && a.size() == 1 && a[0] != '.' && ParseInt(b, x) && x >= 0 && x <= 255) {
      keys[a[0]] = x;
    } else if (word == "colours" && a == "own" && ParseInt(b, x) && x >= 1 && x <= 256) {
      ownColours = int32_t(x);
      ownTable.assign(size_t(x) * 4, 0);
    } else if (word == "colour" && ParseInt(a, x) && x >= 0 && x < ownColours &&
               ParseRgb(b, &ownTable[size_t(x) * 4])) {
    } else {
      return Fail(error, At(path, line), "not understood: " + text);
    }
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  if (!art || rows.empty()) return Fail(error, path, "has no art");
  // Without a size line, height is the number of rows and width is the first row's length.
  if (height == 0) height = int32_t(rows.size());
  if (width == 0) width = int32_t(rows[0].size());
  if (int32_t(rows.size()) != height)
    return Fail(error, path,
                "has " + std::to_string(rows.size()) + " art rows, not " + std::to_string(height));
  pixels.assign(size_t(width) * size_t(height), 0);
  for (int32_t y = 0; y < height; ++y) {
    const std::string& row = rows[size_t(y)];
    if (int32_t(row.size()) != width) {
      return Fail(error, At(path, artLine + y),
                  "row is " + std::to_string(row.size()) + " wide, not " + std::to_string(width));
    }
    for (int32_t x = 0; x < width; ++x) {
      if (row[size_t(x)] == '.') continue;
      auto it = keys.find(row[size_t(x)]);
      if (it == keys.end())
        return Fail(error, At(path, artLine + y), std::string("no key for '") + row[size_t(x)] + "'");
      const int32_t value = int32_t((it->second - offset) & 255);
      if (value == 0) return Fail(error, At(path, artLine + y), "a key stores pixel value 0 (transparent)");
      if (ownColours && value >= ownColours)
        return Fail(error, At(path, artLine + y), "a key lies past the sheet's own colours");
      pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(value);
    }
  }
  return true;
}

// A "glyph CODE" line is tested before the comment test, and any other line starting with '/' is
// skipped. current points into the map, whose elements keep their address as more glyphs are
// added. Row widths are not compared here.
bool GlyphArt::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) return Fail(error, path, "cannot be read");
  std::string text;
  std::vector<std::string>* current = nullptr;
  for (int line = 1; std::getline(in, text); ++line) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.rfind("glyph ", 0) == 0) {
      std::istringstream words(text.substr(6));
      std::string code;
      words >> code;
      int64_t c = 0;
      if (!ParseInt(code, c) || c < 0 || c > 0xFFFF) return Fail(error, At(path, line), "bad glyph code");
      if (glyphs.count(uint32_t(c))) return Fail(error, At(path, line), "glyph drawn twice");
      current = &glyphs[uint32_t(c)];
      continue;
    }
    if (text.empty() || text[0] == '/') continue;  // blank lines and // comments
    if (!current) return Fail(error, At(path, line), "art before the first glyph line");
    if (text.find_first_not_of("#.") != std::string::npos)
      return Fail(error, At(path, line), "glyph rows hold only '#' and '.'");
    current->push_back(text);
  }
  return true;
}

// Reaching the end sets both eof and fail, so only bad() marks a read error; an empty file gives
// true.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  CReplaceFile file;
  if (!file.Open(path)) return Fail(error, path, std::strerror(file.Error()));
  file.Write(bytes.data(), bytes.size());
  if (!file.Commit())
    return Fail(error, path, std::string("cannot be written: ") + std::strerror(file.Error()));
  return true;
}
