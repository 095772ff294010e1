#include "loading/s3m/S3mFile.h"

#include <cstring>

#include "LoaderInfo.h"
#include "loading/BuiltinReader.h"

namespace {

// Reads the packed pattern at `offset`: a u16 byte count, then 64 rows of
// entries. Nothing is read past the count or the file.
void ParsePattern(const ByteView& file, size_t offset, S3mPattern& p) {
  p.present = true;
  p.entries.clear();
  ByteView body = file.Sub(offset + 2, file.U16(offset));
  size_t pos = 0;
  int row = 0;
  p.rowStart[0] = 0;
  while (row < S3mRows && pos < body.size) {
    uint8_t w = body.U8(pos++);
    if (w == 0) {
      p.rowStart[++row] = uint32_t(p.entries.size());
      continue;
    }
    size_t need = (w & 0x20 ? 2 : 0) + (w & 0x40 ? 1 : 0) + (w & 0x80 ? 2 : 0);
    if (!body.Has(pos, need)) break;
    S3mEntry e{w, 255, 0, 0, 0, 0};
    if (w & 0x20) {
      e.note = body.U8(pos++);
      e.instrument = body.U8(pos++);
    }
    if (w & 0x40) e.volume = body.U8(pos++);
    if (w & 0x80) {
      e.command = body.U8(pos++);
      e.param = body.U8(pos++);
    }
    p.entries.push_back(e);
  }
  // Rows the data does not reach are empty.
  for (int r = row + 1; r <= S3mRows; ++r) p.rowStart[r] = uint32_t(p.entries.size());
}

}  // namespace

int ParseS3m(ByteView f, S3mFile& s) {
  if (!f.Has(0, S3mHeaderBytes) || std::memcmp(f.At(44), "SCRM", 4) != 0) return 1;
  s.file = f;
  CopyFileText(s.title, sizeof s.title, f, 0, 28);
  const int orderCount = f.U16(32);
  s.instrumentCount = f.U16(34);
  s.patternCount = f.U16(36);
  s.speed = f.U8(49);
  s.tempo = f.U8(50);
  const bool panTable = f.U8(53) == 0xFC;

  size_t pos = S3mHeaderBytes;
  const size_t orderBytes = size_t(orderCount);
  const size_t insBytes = 2 * size_t(s.instrumentCount);
  const size_t patBytes = 2 * size_t(s.patternCount);
  if (!f.Has(pos, orderBytes + insBytes + patBytes + (panTable ? 32 : 0))) return 1;

  int kept = orderCount < S3mMaxOrders ? orderCount : S3mMaxOrders;
  s.orders.assign(f.At(pos), f.At(pos) + kept);
  while (!s.orders.empty() && s.orders.back() == 255) s.orders.pop_back();
  if (s.orders.empty()) return 1;
  const size_t insTable = pos + orderBytes;
  const size_t patTable = insTable + insBytes;
  const size_t panAt = patTable + patBytes;

  // Channels: used when the settings byte is below 16.
  int highest = -1;
  for (int j = 0; j < 32; ++j)
    if (f.U8(64 + j) < 16) highest = j;
  if (highest < 0) return 1;
  s.channels = highest + 1;
  for (int j = 0; j < 32; ++j) {
    const int setting = f.U8(64 + j);
    const int b = panTable ? f.U8(panAt + j) : 0;
    int pan;
    if (setting >= 16) {
      pan = panTable ? 64 : 0;
    } else if (panTable && (b & 0x20)) {
      const int v = b & 15;
      pan = v < 7 ? 8 * v : v <= 8 ? 64 : 8 * v + 8;
    } else {
      pan = setting < 8 ? 0 : 128;
    }
    s.pan[j] = pan;
  }

  const int sampleCount = s.instrumentCount < S3mMaxSamples ? s.instrumentCount : S3mMaxSamples;
  s.samples.resize(sampleCount);
  for (int j = 0; j < sampleCount; ++j) {
    S3mSampleHeader& h = s.samples[j];
    const size_t at = size_t(f.U16(insTable + 2 * j)) * 16;
    if (at == 0 || !f.Has(at, 80)) continue;
    CopyFileText(h.name, sizeof h.name, f, at + 48, 28);
    // Type 1 is a PCM sample; other types (empty, AdLib) carry no data.
    if (f.U8(at) != 1) continue;
    h.present = true;
    // A 24-bit parapointer: the byte at 13 is its high part.
    h.dataOffset = (uint32_t(f.U8(at + 13)) << 16 | f.U16(at + 14)) * 16;
    h.length = f.U32(at + 16);
    h.loopBegin = f.U32(at + 20);
    h.loopEnd = f.U32(at + 24);
    h.volume = f.U8(at + 28);
    h.flags = f.U8(at + 31);
    h.c2Speed = f.U32(at + 32);
    // Lengths and loops count frames (two bytes each for 16-bit samples);
    // no more frames than the file holds.
    const size_t avail = f.Avail(h.dataOffset) / (h.flags & 4 ? 2 : 1);
    if (h.length > avail) h.length = uint32_t(avail);
  }

  s.patternOffsets.resize(s.patternCount);
  for (int j = 0; j < s.patternCount; ++j) {
    const size_t at = size_t(f.U16(patTable + 2 * j)) * 16;
    if (at != 0 && !f.Has(at, 2)) return 1;
    s.patternOffsets[j] = uint32_t(at);
  }
  return 0;
}

void ParseS3mPattern(const S3mFile& s, int j, S3mPattern& out) {
  out.present = false;
  out.entries.clear();
  for (uint32_t& r : out.rowStart) r = 0;
  if (j < 0 || j >= int(s.patternOffsets.size()) || s.patternOffsets[j] == 0) return;
  ParsePattern(s.file, s.patternOffsets[j], out);
}

int32_t ProbeS3mHeader(const uint8_t* header, LoaderFileInfo* info) {
  if (!ProbeTrackerHeader(header, info, FormatS3m, {"SCRM", 44, 0, 27})) return 0;
  // A channel setting of 0x80 and above marks an unused channel.
  int32_t channels = 0;
  for (int i = 64; i < 96; ++i)
    if (header[i] < 0x80) ++channels;
  info->channels = channels;
  return 1;
}
