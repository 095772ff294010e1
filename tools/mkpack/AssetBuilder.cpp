/*
 * Turns a manifest into packs, loose bitmaps and copied files in an output folder. Run first loads
 * the one palette and picks the font folder. Then for each pack line it builds every entry line by
 * kind into a PackEntry table and writes that table encoded. After the packs it writes each sheet
 * line as a BMP and copies each copy line. Fonts and glyph-art files are cached by name in maps,
 * so each is read at most once. Every file read is appended to result.inputs and every file
 * written to result.outputs. The first failure sets error, prefixed by the manifest path and line,
 * and ends the run.
 */
#include "tools/mkpack/AssetBuilder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "tools/mkpack/AssetFiles.h"
#include "tools/mkpack/Manifest.h"
#include "tools/mkpack/PackFile.h"
#include "tools/mkpack/PcfFont.h"

namespace {

using Cell = std::vector<std::string>;  // rows of '#' (ink) and '.'

// Base 0 takes decimal, 0x hexadecimal and leading-zero octal ("010" is 8), and the whole string
// must be used: "08" and "" fail. An out-of-range value fails through errno.
bool ParseInt(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(s.c_str(), &end, 0);
  return !errno && !*end;
}

bool ParsePair(const std::string& s, char sep, int64_t& a, int64_t& b) {
  // The search starts at index 1, so a leading sign is not taken as the separator: "-1-5" gives -1
  // and 5, and "8x16" gives 8 and 16.
  const size_t at = s.find(sep, 1);
  return at != std::string::npos && ParseInt(s.substr(0, at), a) && ParseInt(s.substr(at + 1), b);
}

// An empty string gives no parts, and "1,,2" gives an empty middle part, which ParseInt then
// rejects.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// Holds one build's state; the palette and the font folder must be set by Run before any entry is
// built.
class Builder {
 public:
  Builder(const Manifest& m, AssetBuildResult& r) : manifest(m), result(r) {}

  bool Run(const std::string& outFolder, const std::string& fontOverride);
  std::string error;

 private:
  // Always returns false, so callers can write "return Fail(...)".
  bool Fail(const ManifestLine& l, const std::string& why) {
    error = manifest.path + ":" + std::to_string(l.line) + ": " + why;
    return false;
  }
  bool Fail(const std::string& why) {
    error = why;
    return false;
  }
  const CPcfFont* Font(const ManifestLine& l, const std::string& name);
  bool Glyphs(const ManifestLine& l, const GlyphArt*& art);
  bool Size(const ManifestLine& l, const std::string& key, int64_t& w, int64_t& h, int64_t max);
  bool Range(const ManifestLine& l, const std::string& text, int64_t& first, int64_t& last);
  // The cell of a code: the hand-drawn glyph, else the font's placed by
  // its baseline, else blank.
  bool MakeCell(const ManifestLine& l, const CPcfFont* font, const std::string& fontName, const GlyphArt* art,
                uint32_t code, int64_t w, int64_t h, int64_t baseline, Cell& cell);

  bool SpriteFont(const ManifestLine& l, std::vector<uint8_t>& out);
  bool GlyphStrip(const ManifestLine& l, std::vector<uint8_t>& out);
  bool GlyphRun(const ManifestLine& l, std::vector<uint8_t>& out);
  bool GlyphPlane(const ManifestLine& l, std::vector<uint8_t>& out);
  bool PaletteSheet(const ManifestLine& l, std::vector<uint8_t>& out);
  bool Write(const std::string& path, const std::vector<uint8_t>& bytes);

  const Manifest& manifest;
  AssetBuildResult& result;
  std::string fontFolder;
  PaletteContract palette;
  std::map<std::string, std::unique_ptr<CPcfFont>> fonts;
  std::map<std::string, std::unique_ptr<GlyphArt>> glyphFiles;
};

// The .pcf.gz is tried first and the plain .pcf only when it does not exist. A failed load is not
// cached, so a later line naming the same font tries again.
const CPcfFont* Builder::Font(const ManifestLine& l, const std::string& name) {
  auto it = fonts.find(name);
  if (it != fonts.end()) return it->second.get();
  auto font = std::make_unique<CPcfFont>();
  std::string path = fontFolder + "/" + name + ".pcf.gz";
  struct stat st;
  if (stat(path.c_str(), &st) != 0) path = fontFolder + "/" + name + ".pcf";
  if (!font->Load(path)) {
    Fail(l, font->Error() + " (install the package that ships it: scripts/deps.sh)");
    return nullptr;
  }
  result.inputs.push_back(path);
  return (fonts[name] = std::move(font)).get();
}

// Without glyphs=, art is null and the call still succeeds.
bool Builder::Glyphs(const ManifestLine& l, const GlyphArt*& art) {
  art = nullptr;
  const std::string name = l.Param("glyphs");
  if (name.empty()) return true;
  auto it = glyphFiles.find(name);
  if (it == glyphFiles.end()) {
    auto file = std::make_unique<GlyphArt>();
    const std::string path = manifest.Resolve(name);
    // GlyphArt::Load sets error itself, without the manifest line prefix.
    if (!file->Load(path, &error)) return false;
    result.inputs.push_back(path);
    it = glyphFiles.emplace(name, std::move(file)).first;
  }
  art = it->second.get();
  return true;
}

bool Builder::Size(const ManifestLine& l, const std::string& key, int64_t& w, int64_t& h, int64_t max) {
  // Both sides must lie in 1..max: cell=8x16 passes with max 64, while 0x16 and 9x16 with max 8
  // fail.
  if (!ParsePair(l.Param(key), 'x', w, h) || w < 1 || h < 1 || w > max || h > max) {
    return Fail(l, key + "= wants WIDTHxHEIGHT of 1 ... " + std::to_string(max));
  }
  return true;
}

bool Builder::Range(const ManifestLine& l, const std::string& text, int64_t& first, int64_t& last) {
  // Ranges are non-negative, ordered and no higher than 0xFFFF; "65-65" gives a single code.
  if (!ParsePair(text, '-', first, last) || first < 0 || last < first || last > 0xFFFF) {
    return Fail(l, "bad code range '" + text + "'");
  }
  return true;
}

bool Builder::MakeCell(const ManifestLine& l, const CPcfFont* font, const std::string& fontName,
                       const GlyphArt* art, uint32_t code, int64_t w, int64_t h, int64_t baseline,
                       Cell& cell) {
  // The cell starts blank, so a code found in neither the art nor the font gives an empty cell
  // rather than a failure.
  cell.assign(size_t(h), std::string(size_t(w), '.'));
  if (art) {
    auto it = art->glyphs.find(code);
    if (it != art->glyphs.end()) {
      const Cell& drawn = it->second;
      // A hand-drawn glyph must match the cell exactly in rows and in every row's width.
      if (int64_t(drawn.size()) != h)
        return Fail(l, "hand-drawn glyph " + Hex(code) + " has " + std::to_string(drawn.size()) +
                           " rows, not " + std::to_string(h));
      for (const std::string& row : drawn) {
        if (int64_t(row.size()) != w)
          return Fail(l, "hand-drawn glyph " + Hex(code) + " is not " + std::to_string(w) + " wide");
      }
      // The drawn glyph replaces the font's entirely, so it is how a glyph whose font ink
      // overflows the cell gets in.
      cell = drawn;
      return true;
    }
  }
  const PcfGlyph* g = font ? font->Find(code) : nullptr;
  if (!g) return true;
  for (int32_t y = 0; y < g->height; ++y) {
    for (int32_t x = 0; x < g->width; ++x) {
      if (!g->Ink(x, y)) continue;
      // Font pixel (x, y) lands at column leftBearing + x and row baseline - ascent + y: with
      // baseline 12 and ascent 10, glyph row 0 falls on cell row 2.
      const int64_t cx = g->leftBearing + x, cy = baseline - g->ascent + y;
      if (cx < 0 || cx >= w || cy < 0 || cy >= h) {
        return Fail(l, fontName + " glyph " + Hex(code) + " has ink outside its " + std::to_string(w) +
                           " x " + std::to_string(h) + " cell (column " + std::to_string(cx) + ", row " +
                           std::to_string(cy) + "); draw it by hand in the glyphs= file");
      }
      cell[size_t(cy)][size_t(cx)] = '#';
    }
  }
  return true;
}

// Rows of ceil(width / 8) bytes, most significant bit leftmost.
void PackBits(const Cell& cell, std::vector<uint8_t>& out) {
  for (const std::string& row : cell) {
    // A row 12 wide takes 2 bytes, and x = 9 sets bit 0x40 of the second byte.
    const size_t bytes = (row.size() + 7) / 8, at = out.size();
    out.resize(at + bytes, 0);
    for (size_t x = 0; x < row.size(); ++x) {
      if (row[x] == '#') out[at + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
}

bool Builder::SpriteFont(const ManifestLine& l, std::vector<uint8_t>& out) {
  int64_t w, h, columns, rows, first, baseline = 0;
  if (l.args.size() < 4) return Fail(l, "sprite-font wants a font");
  // Both the cell and the grid allow at most 64 a side, so a sheet is at most 4096 pixels on each
  // side.
  if (!Size(l, "cell", w, h, 64) || !Size(l, "grid", columns, rows, 64)) return false;
  if (!ParseInt(l.Param("first"), first) || !ParseInt(l.Param("baseline"), baseline)) {
    return Fail(l, "sprite-font wants first= and baseline=");
  }
  std::vector<int64_t> shade;
  // A missing shade= splits to nothing and then fails the count check below.
  for (const std::string& v : Split(l.Param("shade"), ',')) {
    int64_t value;
    if (!ParseInt(v, value) || value < 1 || value > 255) return Fail(l, "shade= values are 1 ... 255");
    shade.push_back(value);
  }
  if (int64_t(shade.size()) != h) return Fail(l, "shade= wants one value per cell row");
  int64_t offset = 0;
  // offset= is optional and defaults to 0.
  if (l.Has("offset") && !ParseInt(l.Param("offset"), offset)) return Fail(l, "bad offset=");
  const CPcfFont* font = Font(l, l.args[3]);
  const GlyphArt* art;
  if (!font || !Glyphs(l, art)) return false;
  const int64_t sheetW = columns * w, sheetH = rows * h;
  std::vector<uint8_t> pixels(size_t(sheetW * sheetH), 0);
  Cell cell;
  // Codes fill the sheet row by row: with 16 columns, i = 18 goes to column 2, row 1.
  for (int64_t i = 0; i < columns * rows; ++i) {
    if (!MakeCell(l, font, l.args[3], art, uint32_t(first + i), w, h, baseline, cell)) return false;
    const int64_t left = (i % columns) * w, top = (i / columns) * h;
    for (int64_t y = 0; y < h; ++y) {
      for (int64_t x = 0; x < w; ++x) {
        if (cell[size_t(y)][size_t(x)] == '#')
          pixels[size_t((top + y) * sheetW + left + x)] = uint8_t(shade[size_t(y)]);
      }
    }
  }
  // Pixels without ink keep value 0.
  out = EncodeBmp(pixels, int32_t(sheetW), int32_t(sheetH), palette.TableFor(int32_t(offset)));
  return true;
}

bool Builder::GlyphStrip(const ManifestLine& l, std::vector<uint8_t>& out) {
  int64_t w, h, gap = 0, first, last, baseline, ink;
  if (l.args.size() < 4) return Fail(l, "glyph-strip wants a font");
  // glyph-strip cells are limited to 8 a side.
  if (!Size(l, "cell", w, h, 8) || !Range(l, l.Param("codes"), first, last)) return false;
  // gap= defaults to 0, while baseline= and ink= are required.
  if (!ParseInt(l.Param("gap", "0"), gap) || !ParseInt(l.Param("baseline"), baseline) ||
      !ParseInt(l.Param("ink"), ink) || gap < 0 || ink < 1 || ink > 255) {
    return Fail(l, "glyph-strip wants gap=, baseline= and ink= (1 ... 255)");
  }
  const CPcfFont* font = Font(l, l.args[3]);
  const GlyphArt* art;
  if (!font || !Glyphs(l, art)) return false;
  // Each code takes w + gap columns and the gap stays 0: codes 48-57 with w 5 and gap 1 give a
  // sheet 60 wide.
  const int64_t count = last - first + 1, sheetW = count * (w + gap);
  std::vector<uint8_t> pixels(size_t(sheetW * h), 0);
  Cell cell;
  for (int64_t i = 0; i < count; ++i) {
    if (!MakeCell(l, font, l.args[3], art, uint32_t(first + i), w, h, baseline, cell)) return false;
    for (int64_t y = 0; y < h; ++y) {
      for (int64_t x = 0; x < w; ++x) {
        if (cell[size_t(y)][size_t(x)] == '#') pixels[size_t(y * sheetW + i * (w + gap) + x)] = uint8_t(ink);
      }
    }
  }
  out = EncodeBmp(pixels, int32_t(sheetW), int32_t(h), palette.TableFor(0));
  return true;
}

bool Builder::GlyphRun(const ManifestLine& l, std::vector<uint8_t>& out) {
  int64_t w, h, first, last, baseline;
  if (l.args.size() < 4) return Fail(l, "glyph-run wants a font");
  if (!Size(l, "cell", w, h, 64) || !Range(l, l.Param("codes"), first, last)) return false;
  if (!ParseInt(l.Param("baseline"), baseline)) return Fail(l, "glyph-run wants baseline=");
  const CPcfFont* font = Font(l, l.args[3]);
  const GlyphArt* art;
  if (!font || !Glyphs(l, art)) return false;
  Cell cell;
  // The glyphs are appended in code order with no index, so a reader needs the cell size and the
  // range to find one.
  for (int64_t code = first; code <= last; ++code) {
    if (!MakeCell(l, font, l.args[3], art, uint32_t(code), w, h, baseline, cell)) return false;
    PackBits(cell, out);
  }
  return true;
}

bool Builder::GlyphPlane(const ManifestLine& l, std::vector<uint8_t>& out) {
  int64_t w, h, baseline;
  if (!Size(l, "cell", w, h, 32)) return false;
  if (!ParseInt(l.Param("baseline"), baseline)) return Fail(l, "glyph-plane wants baseline=");
  const GlyphArt* art;
  if (!Glyphs(l, art)) return false;
  Cell cell;
  // half= and jis= are both optional; a line with neither produces empty data.
  if (l.Has("half")) {
    // Which font draws each half-width code.
    std::map<int64_t, std::string> sources;
    for (const std::string& part : Split(l.Param("half"), ',')) {
      const size_t colon = part.find(':');
      int64_t first, last;
      if (colon == std::string::npos || !Range(l, part.substr(colon + 1), first, last) || last > 255) {
        return Fail(l, "half= wants FONT:FIRST-LAST with codes up to 255");
      }
      // When ranges overlap, the later one names the font for the shared codes.
      for (int64_t c = first; c <= last; ++c) sources[c] = part.substr(0, colon);
    }
    for (int64_t code = 0; code < 256; ++code) {
      const CPcfFont* font = nullptr;
      // A code no range names passes a null font, so it gets its hand-drawn glyph or a blank cell.
      const std::string name = sources.count(code) ? sources[code] : "";
      if (!name.empty() && !(font = Font(l, name))) return false;
      if (!MakeCell(l, font, name, art, uint32_t(code), w, h, baseline, cell)) return false;
      PackBits(cell, out);
    }
  }
  if (l.Has("jis")) {
    const std::string spec = l.Param("jis");
    const size_t colon = spec.find(':');
    int64_t first, last;
    if (colon == std::string::npos || !Range(l, spec.substr(colon + 1), first, last) || first < 0x21 ||
        last > 0x7E) {
      return Fail(l, "jis= wants FONT:ROW-ROW with rows 0x21 ... 0x7E");
    }
    const std::string name = spec.substr(0, colon);
    const CPcfFont* font = Font(l, name);
    if (!font) return false;
    for (int64_t row = first; row <= last; ++row) {
      for (int64_t cellNo = 0x21; cellNo <= 0x7E; ++cellNo) {
        // The code is row << 8 | cell, so row 0x30, cell 0x21 is 0x3021, and full-width cells are
        // twice the half-width cell's width.
        if (!MakeCell(l, font, name, art, uint32_t(row << 8 | cellNo), 2 * w, h, baseline, cell))
          return false;
        PackBits(cell, out);
      }
    }
  }
  return true;
}

bool Builder::PaletteSheet(const ManifestLine& l, std::vector<uint8_t>& out) {
  int64_t offset = 0, swatch = 8;
  if (!ParseInt(l.Param("offset", "0"), offset) || !ParseInt(l.Param("swatch", "8"), swatch) || swatch < 1 ||
      swatch > 64) {
    return Fail(l, "palette-sheet wants offset= and swatch= (1 ... 64)");
  }
  // Sixteen columns by fifteen rows make 240 swatches, and pixel value = swatch row * 16 + swatch
  // column, up to 239. Swatch 8 gives a 128 x 120 picture.
  const int64_t w = 16 * swatch, h = 15 * swatch;
  std::vector<uint8_t> pixels(size_t(w * h));
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) pixels[size_t(y * w + x)] = uint8_t((y / swatch) * 16 + x / swatch);
  }
  out = EncodeBmp(pixels, int32_t(w), int32_t(h), palette.TableFor(int32_t(offset)));
  return true;
}

bool Builder::Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Each parent folder is made in turn, starting after index 0 so that a leading slash is skipped.
  // mkdir failures are ignored, and WriteFileBytes reports any folder that is still missing.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
  if (!WriteFileBytes(path, bytes, &error)) return false;
  result.outputs.push_back(path);
  return true;
}

bool Builder::Run(const std::string& outFolder, const std::string& fontOverride) {
  result.inputs.push_back(manifest.path);
  const auto paletteLines = manifest.Lines("palette");
  // There must be exactly one palette line with exactly one argument.
  if (paletteLines.size() != 1 || paletteLines[0]->args.size() != 1)
    return Fail("the manifest names no palette");
  const std::string palettePath = manifest.Resolve(paletteLines[0]->args[0]);
  if (!palette.Load(palettePath, &error)) return false;
  result.inputs.push_back(palettePath);
  const auto fontLines = manifest.Lines("fonts");
  // The folder is the caller's override if given, else the first argument of the first fonts line,
  // else the system misc folder.
  fontFolder = !fontOverride.empty()                             ? fontOverride
               : fontLines.empty() || fontLines[0]->args.empty() ? "/usr/share/fonts/X11/misc"
                                                                 : fontLines[0]->args[0];

  for (const ManifestLine* l : manifest.Lines("pack")) {
    int64_t count;
    if (l->args.size() != 2 || !ParseInt(l->args[1], count) || count < 1 || count > 4096) {
      return Fail(*l, "pack wants NAME COUNT (1 ... 4096)");
    }
    // Indexes that no entry line names keep an empty name and empty data.
    std::vector<PackEntry> entries(static_cast<size_t>(count));
    for (const ManifestLine* e : manifest.Lines("entry")) {
      int64_t index;
      if (e->args.size() < 3 || !ParseInt(e->args[0], index) || index < 0 || index >= count) {
        return Fail(*e, "entry wants INDEX (below the pack's count) NAME KIND");
      }
      PackEntry& entry = entries[size_t(index)];
      // Because entry names must be non-empty, a name already set shows that the index was given
      // twice.
      if (!entry.name.empty()) return Fail(*e, "entry " + std::to_string(index) + " given twice");
      if (e->args[1].empty() || e->args[1].size() > 19)
        return Fail(*e, "entry names have 1 ... 19 characters");
      entry.name = e->args[1];
      const std::string& kind = e->args[2];
      // Each builder appends to or replaces entry.data and reports its own error; an unknown kind
      // fails here.
      const bool ok = kind == "sprite-font"     ? SpriteFont(*e, entry.data)
                      : kind == "glyph-strip"   ? GlyphStrip(*e, entry.data)
                      : kind == "glyph-run"     ? GlyphRun(*e, entry.data)
                      : kind == "glyph-plane"   ? GlyphPlane(*e, entry.data)
                      : kind == "palette-sheet" ? PaletteSheet(*e, entry.data)
                                                : Fail(*e, "unknown entry kind " + kind);
      if (!ok) return false;
    }
    if (!Write(outFolder + "/" + l->args[0], EncodePack(entries))) return false;
  }

  for (const ManifestLine* l : manifest.Lines("sheet")) {
    if (l->args.size() != 2) return Fail(*l, "sheet wants NAME ART");
    TextArt art;
    const std::string path = manifest.Resolve(l->args[1]);
    if (!art.Load(path, &error)) return false;
    result.inputs.push_back(path);
    // A sheet with its own colours uses them; otherwise it gets the palette's table at the sheet's
    // offset.
    const std::vector<uint8_t> table = art.ownColours ? art.ownTable : palette.TableFor(art.offset);
    if (!Write(outFolder + "/" + l->args[0], EncodeBmp(art.pixels, art.width, art.height, table)))
      return false;
  }

  for (const ManifestLine* l : manifest.Lines("copy")) {
    if (l->args.size() != 2) return Fail(*l, "copy wants FILE TARGET");
    std::vector<uint8_t> bytes;
    const std::string path = manifest.Resolve(l->args[0]);
    if (!ReadFileBytes(path, bytes)) return Fail(*l, path + " cannot be read");
    result.inputs.push_back(path);
    if (!Write(outFolder + "/" + l->args[1], bytes)) return false;
  }
  return true;
}

}  // namespace

// A manifest load failure writes error directly, while a build failure copies builder.error, and
// only when error is not null.
bool BuildAssets(const std::string& manifestPath, const std::string& outFolder, const std::string& fontFolder,
                 AssetBuildResult& result, std::string* error) {
  Manifest manifest;
  if (!manifest.Load(manifestPath, error)) return false;
  Builder builder(manifest, result);
  if (builder.Run(outFolder, fontFolder)) return true;
  if (error) *error = builder.error;
  return false;
}
