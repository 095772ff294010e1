#pragma once
// One 8-bit picture: a raw bitmap (width x height bytes, rows from the
// top) or a run-length sprite cut from one. Each sprite row is a series of
// [skip][run] byte pairs, each followed by `run` pixel bytes, ended by a
// (0, 0) pair; skip and run are at most 254. Palette index 0 is
// transparent: a sprite never writes it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

class IResourceEntries;

class CSprite {
 public:
  CSprite() = default;
  ~CSprite() { Release(); }
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;
  CSprite(CSprite&& other) noexcept { *this = std::move(other); }
  CSprite& operator=(CSprite&& other) noexcept;

  // Reads an 8-bit BMP file (the bounded opener, bitmap limit) into this
  // raw bitmap. Every non-zero pixel gets paletteOffset added (modulo 256).
  // When colours is given, the file's first colourCount colour entries
  // (-1 = 256, at most the file's) are copied to it (4 bytes each: blue,
  // green, red, 0). 1 when read; 0 leaves picture and colours as they were.
  int32_t LoadBmp(const char* path, uint8_t* colours, int32_t paletteOffset, int32_t colourCount);
  // The same from an open file holding `length` bytes from its position.
  int32_t ReadBmp(FILE* file, int64_t length, uint8_t* colours, int32_t paletteOffset, int32_t colourCount);
  // The same from memory.
  int32_t ReadBmpData(const uint8_t* data, size_t length, uint8_t* colours, int32_t paletteOffset,
                      int32_t colourCount);
  // The same from an entry of the resource pack.
  int32_t LoadFromPack(IResourceEntries& pack, int32_t entry, uint8_t* colours, int32_t paletteOffset,
                       int32_t colourCount);

  // This sprite becomes a raw copy of the rectangle {x0, y0, x1, y1} (x1 and
  // y1 exclusive) of the raw bitmap source, paletteOffset added to every
  // pixel, 0 included. 0, leaving this sprite unchanged, for a rectangle
  // not inside the source.
  int32_t Crop(const CSprite& source, const int32_t* rect, int32_t paletteOffset);
  // A rotated and scaled raw copy of this raw bitmap into result (angle in
  // 256 steps a turn; the sampling mirrors as well as turns). Nothing when
  // this bitmap is empty.
  void Rotate(CSprite& result, double scaleX, double scaleY, int32_t angle) const;
  // Rotate into a temporary bitmap, then Encode all of it into target.
  void RotateEncode(CSprite& target, double scaleX, double scaleY, int32_t angle) const;
  // This sprite becomes the run-length sprite of the rectangle (null: the
  // whole source) of the raw bitmap source, paletteOffset added to every
  // opaque pixel. 0, leaving it empty, when the rectangle reaches beyond
  // the source or has negative or inverted corners.
  int32_t Encode(const CSprite& source, const int32_t* rect, int32_t paletteOffset);

  // Draws this run-length sprite into the current frame at (x + xOffset,
  // y + yOffset), clipped to the display rectangle.
  void Draw(int32_t x, int32_t y) const;
  // Draws it unclipped with its top-left at a frame address, rows stepping
  // by row-table entry 1. Skipped whole when it would leave the buffer.
  void DrawTo(uint8_t* pixel) const;
  // The first min(lastRow, height) - firstRow rows from the top, at rows
  // y, y + 1, ...; of each only columns left <= c < right, column c at
  // frame column x + c - left. No offsets, no clipping to the frame; rows
  // and columns are kept within the sprite.
  void DrawWindow(int32_t x, int32_t y, int32_t left, int32_t firstRow, int32_t right, int32_t lastRow) const;
  // At most maxRows rows at (x, y), no offsets, no clipping to the frame;
  // only the columns left of limit (runs cut there).
  void DrawLeftPart(int32_t x, int32_t y, int32_t limit, int32_t maxRows) const;

  void Release();
  bool IsEmpty() const { return data == nullptr; }
  bool IsRuns() const { return runs; }
  const uint8_t* Data() const { return data; }
  size_t DataSize() const { return dataSize; }
  // Pixel of a raw bitmap (0 outside or for a sprite).
  uint8_t PixelAt(int32_t x, int32_t y) const;

  int32_t width = 0;
  int32_t height = 0;
  int32_t xOffset = 0;  // added to the position by Draw
  int32_t yOffset = 0;
  // Two values cutting and rotation carry along (the status line keeps its
  // hit size in them); nothing in the player reads them.
  int32_t hitWidth = 0;
  int32_t hitHeight = 0;

 private:
  void Adopt(uint8_t* pixels, size_t size, int32_t w, int32_t h, bool isRuns);
  // Draws rows [firstRow, endRow) of the sprite with row firstRow at `row`
  // (frame address), columns [fromColumn, toColumn) of the sprite, column c
  // at row + c - shift. No checks.
  void DrawRows(uint8_t* row, int32_t step, int32_t firstRow, int32_t endRow, int32_t fromColumn,
                int32_t toColumn, int32_t shift) const;

  uint8_t* data = nullptr;
  size_t dataSize = 0;
  bool runs = false;
};
