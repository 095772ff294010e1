#pragma once
// Builds the resource pack and the loose bitmaps the manifest names into a
// folder. The same inputs give the same bytes.
//
// Pack entry kinds (entry N NAME KIND ...):
//   sprite-font FONT cell=WxH grid=CxR first=CODE baseline=B shade=V,V,...
//       [offset=O] [glyphs=FILE]
//     an 8-bit sheet of C x R cells of W x H for the codes from CODE on;
//     ink in glyph row r gets pixel value shade[r]; the colour table is the
//     palette as the sheet shows when loaded with offset O.
//   glyph-strip FONT cell=WxH gap=G baseline=B codes=A-Z ink=V [glyphs=FILE]
//     one row of cells W + G wide for the codes A ... Z, ink pixel value V.
//   glyph-run FONT cell=WxH baseline=B codes=A-Z [glyphs=FILE]
//     1-bit glyphs (rows of ceil(W / 8) bytes, most significant bit left)
//     for the codes A ... Z, one after the other.
//   glyph-plane cell=WxH baseline=B [half=FONT:A-Z,...] [jis=FONT:R0-R1]
//       [glyphs=FILE]
//     256 half-width 1-bit glyphs (codes from the fonts named), then the
//     full-width glyphs (2W wide) of JIS rows R0 ... R1, 94 cells a row.
//   palette-sheet [offset=O] [swatch=S]
//     a picture of 240 swatches S pixels square, pixel value v showing
//     palette index v + O, with the palette's colour table.
// Glyphs sit in their cells by the baseline (B rows of the cell lie above
// it); ink outside a cell fails the build unless FILE draws that glyph.
#include <string>
#include <vector>

struct AssetBuildResult {
  std::vector<std::string> inputs;   // every file read (for the depfile)
  std::vector<std::string> outputs;  // every file written
};

// fontFolder overrides the manifest's "fonts" folder when not empty.
bool BuildAssets(const std::string& manifest, const std::string& outFolder, const std::string& fontFolder,
                 AssetBuildResult& result, std::string* error);
