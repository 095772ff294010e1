/*
 * Holds an 8-bit paletted picture either as plain rows (width x height bytes) or as run-length
 * rows, and converts and draws between the two. BMP loading and Crop give plain rows, Encode turns
 * plain rows into runs, Rotate samples plain rows into a new plain picture, and the Draw calls
 * copy runs into the frame with clipping. In run data each row is a series of (skip, run) byte
 * pairs, each followed by its run's pixels and ended by a (0, 0) pair; pixel 0 is transparent. The
 * sprite owns its buffer through Adopt and Release.
 */
#include "player/graphics/CSprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/BoundedFile.h"
#include "base/ByteView.h"
#include "player/resources/ResourceEntries.h"
#include "player/screen/Frame.h"

namespace {

constexpr int32_t MaxBmpSide = 4096;
// Both counts of a pair are capped at 254, so a long stretch splits into several pairs.
constexpr int32_t MaxRun = 254;

}  // namespace

// The source is left without data; its size and offsets keep their values.
CSprite& CSprite::operator=(CSprite&& other) noexcept {
  if (this == &other) return *this;
  Release();
  data = std::exchange(other.data, nullptr);
  dataSize = std::exchange(other.dataSize, 0);
  runs = std::exchange(other.runs, false);
  width = other.width, height = other.height;
  xOffset = other.xOffset, yOffset = other.yOffset;
  hitWidth = other.hitWidth, hitHeight = other.hitHeight;
  return *this;
}

// Only the buffer goes; size, offsets and hit box keep their values.
void CSprite::Release() {
  delete[] data;
  data = nullptr;
  dataSize = 0;
  runs = false;
}

// Takes ownership of pixels and frees any buffer held before; offsets and hit box are left to the
// caller.
void CSprite::Adopt(uint8_t* pixels, size_t size, int32_t w, int32_t h, bool isRuns) {
  Release();
  data = pixels;
  dataSize = size;
  width = w;
  height = h;
  runs = isRuns;
}

uint8_t CSprite::PixelAt(int32_t x, int32_t y) const {
  // Run data gives 0 for every pixel, as do points outside the picture, so 0 means both
  // transparent and unreadable.
  if (!data || runs || x < 0 || y < 0 || x >= width || y >= height) return 0;
  return data[size_t(y) * size_t(width) + size_t(x)];
}

// 8-bit BMP: "BM" file header (14 bytes), an information header of at least
// 40 bytes, the colour table right after it, then rows padded to 4 bytes,
// bottom-up unless the height is negative. Pixels start at the header's
// data offset when that lies past the colour table, else right after it.
int32_t CSprite::ReadBmpData(const uint8_t* file, size_t length, uint8_t* colours, int32_t paletteOffset,
                             int32_t colourCount) {
  if (!file || length < 14 + 40 || file[0] != 'B' || file[1] != 'M') return 0;
  const uint32_t infoSize = ReadLe32(file + 14);
  // length is at least 54 here, so length - 14 cannot wrap.
  if (infoSize < 40 || infoSize > length - 14) return 0;
  const int32_t w = int32_t(ReadLe32(file + 18));
  const int32_t rawHeight = int32_t(ReadLe32(file + 22));
  const uint32_t bits = ReadLe16(file + 28);
  const uint32_t compression = ReadLe32(file + 30);
  uint32_t used = ReadLe32(file + 46);
  // A colours-used count of 0 means a full table of 256.
  if (used == 0) used = 256;
  if (w < 1 || w > MaxBmpSide || rawHeight == 0 || rawHeight < -MaxBmpSide || rawHeight > MaxBmpSide ||
      bits != 8 || compression != 0 || used > 256) {
    return 0;
  }
  const int32_t h = rawHeight < 0 ? -rawHeight : rawHeight;
  const size_t table = 14 + size_t(infoSize);
  const size_t tableEnd = table + size_t(used) * 4;
  if (tableEnd > length) return 0;
  const size_t dataOffset = ReadLe32(file + 10);
  // A data offset inside the header or the table is passed over in favour of the table's end.
  const size_t start = dataOffset > tableEnd ? dataOffset : tableEnd;
  const size_t stride = (size_t(w) + 3) & ~size_t(3);
  // The last row needs only w bytes, not a padded stride: with w = 5 the stride is 8, and 3 rows
  // need 8 * 2 + 5 = 21 bytes.
  if (start > length || (length - start) < stride * size_t(h - 1) + size_t(w)) return 0;

  uint8_t* pixels = new (std::nothrow) uint8_t[size_t(w) * size_t(h)];
  if (!pixels) return 0;
  for (int32_t y = 0; y < h; ++y) {
    // Positive heights store the bottom row first, so output row 0 reads file row h - 1.
    const int32_t fileRow = rawHeight < 0 ? y : h - 1 - y;
    const uint8_t* from = file + start + size_t(fileRow) * stride;
    uint8_t* to = pixels + size_t(y) * size_t(w);
    // Only non-zero pixels get the offset, wrapping within 8 bits, so 0 stays transparent.
    for (int32_t x = 0; x < w; ++x) to[x] = from[x] ? uint8_t(from[x] + paletteOffset) : 0;
  }
  if (colours) {
    // A count of -1 asks for the whole table; any count is clamped to the entries the file holds,
    // and entries are copied as their raw 4 bytes.
    const int32_t wanted = colourCount == -1 ? 256 : colourCount;
    const int32_t n = std::clamp<int32_t>(wanted, 0, int32_t(used));
    std::memcpy(colours, file + table, size_t(n) * 4);
  }
  Adopt(pixels, size_t(w) * size_t(h), w, h, false);
  return 1;
}

int32_t CSprite::ReadBmp(FILE* file, int64_t length, uint8_t* colours, int32_t paletteOffset,
                         int32_t colourCount) {
  // The length is checked against the bitmap limit before the buffer is sized from it.
  if (!file || length < 0 || uint64_t(length) > FileLimit::Bitmap) return 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (length > 0 && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 0;
  return ReadBmpData(bytes.data(), bytes.size(), colours, paletteOffset, colourCount);
}

int32_t CSprite::LoadBmp(const char* path, uint8_t* colours, int32_t paletteOffset, int32_t colourCount) {
  std::vector<uint8_t> bytes;
  if (!path || !ReadBoundedFile(path, FileLimit::Bitmap, bytes)) return 0;
  return ReadBmpData(bytes.data(), bytes.size(), colours, paletteOffset, colourCount);
}

int32_t CSprite::LoadFromPack(IResourceEntries& pack, int32_t entry, uint8_t* colours, int32_t paletteOffset,
                              int32_t colourCount) {
  int32_t length = 0;
  FILE* file = pack.OpenEntry(entry, &length);
  if (!file) return 0;
  const int32_t ok = ReadBmp(file, length, colours, paletteOffset, colourCount);
  // The entry is closed whether or not the bitmap was read.
  std::fclose(file);
  return ok;
}

namespace {

// The rectangle {x0, y0, x1, y1} of a source of w x h, or the whole source
// for null; false unless it lies inside with its corners in order.
bool RectInside(const int32_t* rect, int32_t w, int32_t h, int32_t out[4]) {
  if (!rect) {
    out[0] = 0, out[1] = 0, out[2] = w, out[3] = h;
    return true;
  }
  std::copy(rect, rect + 4, out);
  return out[0] >= 0 && out[1] >= 0 && out[0] <= out[2] && out[1] <= out[3] && out[2] <= w && out[3] <= h;
}

}  // namespace

int32_t CSprite::Crop(const CSprite& source, const int32_t* rect, int32_t paletteOffset) {
  int32_t r[4];
  // Only plain rows can be cropped.
  if (source.runs || !RectInside(rect, source.width, source.height, r)) return 0;
  const int32_t w = r[2] - r[0], h = r[3] - r[1];
  uint8_t* pixels = nullptr;
  // An empty rectangle gives a sprite of that size with no data and still answers 1.
  if (w > 0 && h > 0) {
    if (!source.data) return 0;
    pixels = new (std::nothrow) uint8_t[size_t(w) * size_t(h)];
    if (!pixels) return 0;
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* from = source.data + size_t(r[1] + y) * size_t(source.width) + size_t(r[0]);
      // Every pixel, zero included, gets the offset here.
      for (int32_t x = 0; x < w; ++x)
        pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(from[x] + paletteOffset);
    }
  }
  xOffset = source.xOffset, yOffset = source.yOffset;
  hitWidth = source.hitWidth, hitHeight = source.hitHeight;
  Adopt(pixels, pixels ? size_t(w) * size_t(h) : 0, w, h, false);
  return 1;
}

int32_t CSprite::Encode(const CSprite& source, const int32_t* rect, int32_t paletteOffset) {
  int32_t r[4];
  const bool inside = RectInside(rect, source.width, source.height, r) && !source.runs;
  // A refused rectangle still gives the sprite its size (none when inverted).
  auto span = [](int32_t from, int32_t to) {
    return int32_t(std::clamp<int64_t>(int64_t(to) - from, 0, INT32_MAX));
  };
  // With a null rectangle r already holds the whole source; a refused one uses its own spans,
  // clamped at 0.
  const int32_t w = inside || !rect ? r[2] - r[0] : span(rect[0], rect[2]);
  const int32_t h = inside || !rect ? r[3] - r[1] : span(rect[1], rect[3]);
  xOffset = source.xOffset, yOffset = source.yOffset;
  hitWidth = source.hitWidth, hitHeight = source.hitHeight;
  // A refusal still leaves an empty run sprite of that size and answers 0.
  if (!inside || (w > 0 && h > 0 && !source.data)) {
    Adopt(nullptr, 0, w, h, true);
    return 0;
  }
  // The same walk twice: first to size the data, then to write it.
  size_t size = 0;
  uint8_t* out = nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    size_t at = 0;
    for (int32_t y = r[1]; y < r[3]; ++y) {
      const uint8_t* row = source.data + size_t(y) * size_t(source.width);
      int32_t x = r[0];
      // Example: the row 0 0 5 7 0 gives (2, 2, 5, 7), (1, 0), then (0, 0), 8 bytes in all. The
      // (0, 0) pair comes only once x reaches the right edge, because before that either skip or
      // run moves x.
      for (;;) {
        int32_t skip = 0, run = 0;
        while (x < r[2] && row[x] == 0 && skip < MaxRun) ++skip, ++x;
        const int32_t runStart = x;
        while (x < r[2] && row[x] != 0 && run < MaxRun) ++run, ++x;
        if (out) {
          out[at] = uint8_t(skip);
          out[at + 1] = uint8_t(run);
          for (int32_t i = 0; i < run; ++i) out[at + 2 + i] = uint8_t(row[runStart + i] + paletteOffset);
        }
        // The terminating pair is counted too, so pass 0 finds the exact size that pass 1 writes.
        at += 2 + size_t(run);
        if (skip + run == 0) break;
      }
    }
    if (pass == 0) {
      size = at;
      // Size 0 happens only with no rows; the sprite then holds no data and answers 1.
      if (size == 0) break;
      out = new (std::nothrow) uint8_t[size];
      if (!out) {
        Adopt(nullptr, 0, w, h, true);
        return 0;
      }
    }
  }
  Adopt(out, size, w, h, true);
  return 1;
}

namespace {

// trunc() into an int32, saturating.
int32_t Trunc(double v) {
  // A NaN fails both tests and saturates to INT32_MIN.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return int32_t(v);
}
// Rounds halves up for positive values, 2.5 to 3.
int32_t HalfUp(double v) { return Trunc(v + 0.5); }

constexpr int32_t MaxRotatedSide = 8192;

}  // namespace

// 8.8 fixed point in signed 16-bit coordinates, as the original sampler:
// angle 128 turns the picture upside down and one row down, and the walk
// mirrors as well as turns.
void CSprite::Rotate(CSprite& result, double scaleX, double scaleY, int32_t angle) const {
  if (!data || runs || width <= 0 || height <= 0) return;
  // Zero, negative, NaN or infinite scales leave result untouched.
  if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return;
  const int32_t a = (angle + 128) & 255;
  const double theta = a * 0.02453125;
  const double c = std::cos(theta), s = std::sin(theta);
  // du and dv are one output pixel's step through the source in 8.8 fixed point, where 256 is one
  // source pixel.
  const int16_t du = int16_t(Trunc(256 * c / scaleX));
  const int16_t dv = int16_t(Trunc(-256 * s / scaleY));
  const double w = width, h = height;
  int32_t outW, outH;
  // The output box is the turned picture's extent, with the formula chosen by bit 64 of the
  // shifted angle.
  if (a & 64) {
    outW = HalfUp(std::abs(double(Trunc(h * s - w * c))) * scaleX);
    outH = HalfUp(std::abs(double(Trunc(h * c - w * s))) * scaleY);
  } else {
    outW = HalfUp(std::abs(double(Trunc(w * c + h * s))) * scaleX);
    outH = HalfUp(std::abs(double(Trunc(w * s + h * c))) * scaleY);
  }
  // An empty or oversized box empties result, whose offsets and hit box stay.
  if (outW <= 0 || outH <= 0 || outW > MaxRotatedSide || outH > MaxRotatedSide) {
    result.Adopt(nullptr, 0, 0, 0, false);
    return;
  }
  uint8_t* pixels = new (std::nothrow) uint8_t[size_t(outW) * size_t(outH)];
  // On allocation failure result keeps what it had.
  if (!pixels) return;
  int16_t u = int16_t(int64_t(Trunc(w + outH * s - outW * c)) * 128);
  int16_t v = int16_t(int64_t(Trunc(h + outW * s + outH * c)) * 128);
  for (int32_t y = 0; y < outH; ++y) {
    int16_t pu = u, pv = v;
    uint8_t* to = pixels + size_t(y) * size_t(outW);
    for (int32_t x = 0; x < outW; ++x) {
      // u and v wrap at 16 bits, so a sample's whole part stays within -128 ... 127; samples
      // outside the picture give transparent 0.
      const int32_t sx = pu >> 8, sy = pv >> 8;
      to[x] = (sx >= 0 && sx < width && sy >= 0 && sy < height)
                  ? data[size_t(sy) * size_t(width) + size_t(sx)]
                  : 0;
      pu = int16_t(pu + du);
      pv = int16_t(pv + dv);
    }
    // Each new output row steps at right angles to the column step.
    u = int16_t(u + dv);
    v = int16_t(v - du);
  }
  // The hit box scales with the picture: width 10, hit width 8 and output width 20 give 16.
  const int32_t hw = int32_t(int64_t(hitWidth) * outW / width);
  const int32_t hh = int32_t(int64_t(hitHeight) * outH / height);
  // The offsets move so that the new picture stays centred on the old one.
  const int32_t xo = xOffset + (width - outW) / 2, yo = yOffset + (height - outH) / 2;
  result.Adopt(pixels, size_t(outW) * size_t(outH), outW, outH, false);
  result.xOffset = xo, result.yOffset = yo;
  result.hitWidth = hw, result.hitHeight = hh;
}

void CSprite::RotateEncode(CSprite& target, double scaleX, double scaleY, int32_t angle) const {
  CSprite turned;
  Rotate(turned, scaleX, scaleY, angle);
  // When nothing turned, target keeps what it had.
  if (turned.IsEmpty()) return;
  target.Encode(turned, nullptr, 0);
}

void CSprite::DrawRows(uint8_t* row, int32_t step, int32_t firstRow, int32_t endRow, int32_t fromColumn,
                       int32_t toColumn, int32_t shift) const {
  const uint8_t* s = data;
  // Rows before firstRow are decoded to move through the data but not drawn, and row advances only
  // for drawn rows; the data must hold at least endRow rows.
  for (int32_t r = 0; r < endRow; ++r) {
    int32_t c = 0;
    for (;;) {
      const int32_t skip = s[0], run = s[1];
      s += 2;
      if (skip + run == 0) break;
      c += skip;
      if (run && r >= firstRow) {
        // Each run is clipped to fromColumn ... toColumn, and shift makes column fromColumn land
        // at row. Example: a run of 4 pixels at column 3, clipped to 5 ... 7, copies its 3rd and
        // 4th pixels.
        const int32_t from = std::max(c, fromColumn), to = std::min(c + run, toColumn);
        if (from < to) std::memcpy(row + (from - shift), s + (from - c), size_t(to - from));
      }
      c += run;
      s += run;
    }
    if (r >= firstRow) row += step;
  }
}

void CSprite::Draw(int32_t x, int32_t y) const {
  if (!data || !runs) return;
  const int64_t px = int64_t(x) + xOffset, py = int64_t(y) + yOffset;
  // The visible height never exceeds the frame's last row + 1.
  const int64_t displayW = Frame.displayWidth,
                displayH = std::min<int64_t>(Frame.displayHeight, FrameRowLast + 1);
  if (py >= displayH || px >= displayW) return;
  const int64_t firstRow = std::max<int64_t>(0, -py), endRow = std::min<int64_t>(height, displayH - py);
  const int64_t fromColumn = std::max<int64_t>(0, -px), toColumn = std::min<int64_t>(width, displayW - px);
  if (firstRow >= endRow || fromColumn >= toColumn) return;
  // first is the frame pixel for the top-left visible sprite pixel, so DrawRows gets shift =
  // fromColumn.
  uint8_t* first = Frame.PixelAt(int32_t(px + fromColumn), int32_t(py + firstRow));
  if (!Frame.BlockInside(first, toColumn - fromColumn, endRow - firstRow)) return;
  DrawRows(first, Frame.Rows()[1], int32_t(firstRow), int32_t(endRow), int32_t(fromColumn), int32_t(toColumn),
           int32_t(fromColumn));
}

void CSprite::DrawTo(uint8_t* pixel) const {
  // No offsets and no clipping: the whole sprite must fit at the address or nothing draws.
  if (!data || !runs || !Frame.BlockInside(pixel, width, height)) return;
  DrawRows(pixel, Frame.Rows()[1], 0, height, 0, width, 0);
}

void CSprite::DrawWindow(int32_t x, int32_t y, int32_t left, int32_t firstRow, int32_t right,
                         int32_t lastRow) const {
  if (!data || !runs) return;
  const int64_t rows = std::clamp<int64_t>(int64_t(std::min(lastRow, height)) - firstRow, 0, height);
  const int32_t from = std::clamp(left, 0, width), to = std::clamp(right, from, width);
  if (rows == 0 || from == to) return;
  // Sprite column from lands at x plus however far the clamp raised left: a left of -3 puts column
  // 0 at x + 3.
  const int64_t column = int64_t(x) + (from - int64_t(left));
  if (column < INT32_MIN || column > INT32_MAX) return;
  uint8_t* first = Frame.PixelAt(int32_t(column), y);
  if (!Frame.BlockInside(first, to - from, rows)) return;
  DrawRows(first, Frame.Rows()[1], 0, int32_t(rows), from, to, from);
}

void CSprite::DrawLeftPart(int32_t x, int32_t y, int32_t limit, int32_t maxRows) const {
  if (!data || !runs) return;
  // Draws the top maxRows rows and the columns before limit at (x, y), without the sprite's
  // offsets.
  const int32_t rows = std::clamp(maxRows, 0, height), to = std::clamp(limit, 0, width);
  if (rows == 0 || to == 0) return;
  uint8_t* first = Frame.PixelAt(x, y);
  if (!Frame.BlockInside(first, to, rows)) return;
  DrawRows(first, Frame.Rows()[1], 0, rows, 0, to, 0);
}
