/*
 * Loads a PCF bitmap font, gzip-compressed or plain, into a code-to-glyph map, per-glyph ink
 * bitmaps, the font ascent and descent, and its string properties. Reader bounds every read: a
 * read past the end yields 0 and clears ok, which nothing sets back. That lets the tables be
 * parsed without a check at each step, with ok tested at chosen points and at the end. Load walks
 * the table of contents, then properties, metrics, bitmaps and encodings, taking each table's byte
 * order from the bit with value 4 in its own format word.
 */
#include "tools/mkpack/PcfFont.h"

#include <zlib.h>

#include "ByteOrder.h"

namespace {

constexpr size_t MaxFontBytes = size_t(64) << 20;

// PCF table types and format bits.
constexpr uint32_t Properties = 1, Accelerators = 2, Metrics = 4, Bitmaps = 8, Encodings = 32,
                   BdfAccelerators = 256;
constexpr uint32_t CompressedMetrics = 0x100;

// Little- or big-endian reads that fail past the end.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& bytes) : data(bytes) {}
  bool ok = true;
  uint32_t U8(size_t at) {
    if (at >= data.size()) return ok = false, 0;
    return data[at];
  }
  uint32_t U16(size_t at, bool big) {
    const uint8_t b[2] = {uint8_t(U8(at)), uint8_t(U8(at + 1))};
    return big ? ReadBe16(b) : ReadLe16(b);
  }
  uint32_t U32(size_t at, bool big) {
    const uint8_t b[4] = {uint8_t(U8(at)), uint8_t(U8(at + 1)), uint8_t(U8(at + 2)), uint8_t(U8(at + 3))};
    return big ? ReadBe32(b) : ReadLe32(b);
  }
  int32_t S16(size_t at, bool big) { return int16_t(U16(at, big)); }
  int32_t S32(size_t at, bool big) { return int32_t(U32(at, big)); }
  const std::vector<uint8_t>& data;
};

// zlib's gzread also passes plain files through, so one reader serves both kinds. Input past 64
// MiB is refused, and a gzread error (negative n) fails the read.
bool ReadGzip(const std::string& path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  int n;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) {
    out.insert(out.end(), chunk, chunk + n);
    if (out.size() > MaxFontBytes) {
      gzclose(f);
      return false;
    }
  }
  const bool ok = n == 0;
  gzclose(f);
  return ok;
}

}  // namespace

bool CPcfFont::Fail(const std::string& why) {
  error = path + ": " + why;
  return false;
}

bool CPcfFont::Load(const std::string& fontPath) {
  path = fontPath;
  codes.clear();
  glyphs.clear();
  properties.clear();
  std::vector<uint8_t> bytes;
  if (!ReadGzip(path, bytes)) return Fail("cannot read the font file");
  Reader r(bytes);
  if (bytes.size() < 8 || r.U32(0, false) != 0x70636601) return Fail("not a PCF font");
  const uint32_t tables = r.U32(4, false);
  struct Table {
    uint32_t format = 0, size = 0, offset = 0;
    bool present = false;
  };
  std::map<uint32_t, Table> toc;
  // Each 16-byte entry holds type, format, size and offset. toc[...] on a missing type inserts a
  // Table with present false, which the later presence tests rely on.
  for (uint32_t i = 0; i < tables && r.ok; ++i) {
    const size_t at = 8 + size_t(i) * 16;
    Table t{r.U32(at + 4, false), r.U32(at + 8, false), r.U32(at + 12, false), true};
    if (t.offset > bytes.size()) return Fail("table outside the file");  // sizes may run past the end
    toc[r.U32(at, false)] = t;
  }
  if (!r.ok || !toc[Metrics].present || !toc[Bitmaps].present || !toc[Encodings].present) {
    return Fail("metrics, bitmaps or encodings missing");
  }

  // Font ascent and descent from the accelerators.
  const Table& acc = toc[BdfAccelerators].present ? toc[BdfAccelerators] : toc[Accelerators];
  if (acc.present) {
    const bool big = r.U32(acc.offset, false) & 4;
    fontAscent = r.S32(acc.offset + 12, big);
    fontDescent = r.S32(acc.offset + 16, big);
  }

  if (toc[Properties].present) {
    const size_t at = toc[Properties].offset;
    const bool big = r.U32(at, false) & 4;
    const uint32_t count = r.U32(at + 4, big);
    if (count > 100000) return Fail("bad property table");
    // Each property is 9 bytes (name offset, a string flag, value), and the block is padded to 4
    // bytes before the string table's size. For example, 5 properties take 45 bytes plus 3 of
    // padding.
    size_t strings = at + 8 + size_t(count) * 9;
    strings += (count & 3) ? 4 - (count & 3) : 0;
    const uint32_t stringSize = r.U32(strings, big);
    strings += 4;
    auto text = [&](uint32_t off) {
      std::string s;
      for (size_t p = strings + off; p < strings + stringSize && r.U8(p); ++p) s += char(r.U8(p));
      return s;
    };
    for (uint32_t i = 0; i < count && r.ok; ++i) {
      const size_t p = at + 8 + size_t(i) * 9;
      // Only properties flagged as strings are kept; text stops at a zero byte or at the string
      // table's end.
      if (r.U8(p + 4)) properties[text(r.U32(p, big))] = text(r.U32(p + 5, big));
    }
  }

  // Metrics.
  const size_t m = toc[Metrics].offset;
  const uint32_t mformat = r.U32(m, false);
  const bool mbig = mformat & 4;
  struct Metric {
    int32_t left, right, ascent, descent;
  };
  std::vector<Metric> metrics;
  // Compressed metrics are 5 bytes each, with every value biased by 0x80, and the byte at p + 2 is
  // not read. Uncompressed metrics are 12 bytes of int16 each, with p + 4 likewise skipped.
  if (mformat & CompressedMetrics) {
    const uint32_t count = r.U16(m + 4, mbig);
    for (uint32_t i = 0; i < count && r.ok; ++i) {
      const size_t p = m + 6 + size_t(i) * 5;
      metrics.push_back({int32_t(r.U8(p)) - 0x80, int32_t(r.U8(p + 1)) - 0x80, int32_t(r.U8(p + 3)) - 0x80,
                         int32_t(r.U8(p + 4)) - 0x80});
    }
  } else {
    const uint32_t count = r.U32(m + 4, mbig);
    if (count > 1000000) return Fail("bad metrics");
    for (uint32_t i = 0; i < count && r.ok; ++i) {
      const size_t p = m + 8 + size_t(i) * 12;
      metrics.push_back({r.S16(p, mbig), r.S16(p + 2, mbig), r.S16(p + 6, mbig), r.S16(p + 8, mbig)});
    }
  }

  // Bitmaps.
  const size_t b = toc[Bitmaps].offset;
  const uint32_t bformat = r.U32(b, false);
  const bool bbig = bformat & 4, msbFirst = bformat & 8;
  // The format's low two bits pad rows to 1, 2, 4 or 8 bytes.
  const size_t pad = size_t(1) << (bformat & 3);
  const uint32_t count = r.U32(b + 4, bbig);
  if (!r.ok || count != metrics.size()) return Fail("bitmap count differs from the metrics");
  // Bitmap data follows the count, one 4-byte offset per glyph, and 16 further bytes.
  const size_t bitsStart = b + 8 + size_t(count) * 4 + 16;
  for (uint32_t g = 0; g < count && r.ok; ++g) {
    const Metric& mt = metrics[g];
    PcfGlyph glyph;
    glyph.leftBearing = mt.left;
    glyph.ascent = mt.ascent;
    glyph.width = mt.right - mt.left;
    glyph.height = mt.ascent + mt.descent;
    if (glyph.width < 0 || glyph.height < 0 || glyph.width > 1024 || glyph.height > 1024) {
      return Fail("bad glyph metrics");
    }
    // Width comes from right - left and height from ascent + descent. Width 10 needs 2 bytes a
    // row, padded to 4 when pad is 4.
    const size_t stride = (size_t(glyph.width) + 7) / 8;
    const size_t padded = (stride + pad - 1) / pad * pad;
    const size_t start = bitsStart + r.U32(b + 8 + size_t(g) * 4, bbig);
    glyph.bits.assign(size_t(glyph.height), std::vector<uint8_t>(size_t(glyph.width), 0));
    for (int32_t y = 0; y < glyph.height; ++y) {
      for (int32_t x = 0; x < glyph.width; ++x) {
        const uint32_t byte = r.U8(start + size_t(y) * padded + size_t(x) / 8);
        // The format bit with value 8 decides whether column 0 is a byte's high bit or its low
        // bit.
        const int bit = msbFirst ? 7 - x % 8 : x % 8;
        glyph.bits[size_t(y)][size_t(x)] = (byte >> bit) & 1;
      }
    }
    glyphs.push_back(std::move(glyph));
  }

  // Encodings.
  const size_t e = toc[Encodings].offset;
  const bool ebig = r.U32(e, false) & 4;
  const int32_t min2 = r.S16(e + 4, ebig), max2 = r.S16(e + 6, ebig);
  const int32_t min1 = r.S16(e + 8, ebig), max1 = r.S16(e + 10, ebig);
  if (min2 < 0 || max2 > 255 || min1 < 0 || max1 > 255 || min2 > max2 || min1 > max1) {
    return Fail("bad encoding table");
  }
  // Entries start after the format word, the four byte bounds and 2 more bytes, with one 16-bit
  // glyph index per code in row-major order. With rows 0 ... 0 and columns 32 ... 126, code 65 is
  // the 34th entry. 0xFFFF and indices past the glyphs mean no glyph.
  size_t at = e + 14;
  for (int32_t b1 = min1; b1 <= max1; ++b1) {
    for (int32_t b2 = min2; b2 <= max2; ++b2, at += 2) {
      const uint32_t g = r.U16(at, ebig);
      if (g != 0xFFFF && g < glyphs.size()) codes[uint32_t(b1) << 8 | uint32_t(b2)] = g;
    }
  }
  if (!r.ok) return Fail("truncated font");
  return true;
}

const PcfGlyph* CPcfFont::Find(uint32_t code) const {
  auto it = codes.find(code);
  return it == codes.end() ? nullptr : &glyphs[it->second];
}

std::string CPcfFont::Property(const std::string& name) const {
  auto it = properties.find(name);
  return it == properties.end() ? std::string() : it->second;
}
