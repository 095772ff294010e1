/*
 * Parses an XM image held in memory into an XmFile, cutting every offset, count and length to the
 * bytes present. ParseXm walks the file once: the header, then each stored pattern's header and
 * packed data, then each instrument with its envelopes, sample headers and sample data, all in
 * file order. The result keeps the ByteView, and DecodeXmPattern later unpacks one slot's data
 * through it into cells. ProbeXmHeader serves the registry from the header bytes alone.
 */
#include "loading/xm/XmFile.h"

#include <algorithm>
#include <cstring>

#include "LoaderInfo.h"
#include "base/ByteView.h"
#include "loading/BuiltinReader.h"

namespace {

// The offsets are relative to the instrument start `at`. Each point is 4 bytes, x then y as 16-bit
// words, and the count is capped at 12 before the loop so x and y cannot overrun.
void ReadEnvelope(const ByteView& f, size_t at, size_t pointsAt, int countAt, int sustainAt, int loopAt,
                  int typeAt, XmEnvelopeHeader& e) {
  int count = f.U8(at + countAt);
  if (count > XmMaxEnvelopePoints) count = XmMaxEnvelopePoints;
  e.type = f.U8(at + typeAt);
  e.sustain = f.U8(at + sustainAt);
  e.loopStart = f.U8(at + loopAt);
  e.loopEnd = f.U8(at + loopAt + 1);
  for (int i = 0; i < count; ++i) {
    e.x[i] = f.U16(at + pointsAt + 4 * i);
    e.y[i] = f.U16(at + pointsAt + 4 * i + 2);
  }
  // Points, sustain and loop indexes must name points that exist.
  if (count == 0) e.type = 0;
  // For example, a count of 3 with sustain 3 clears bit 1.
  if (e.sustain >= count) e.type &= ~2;
  if (e.loopStart >= count || e.loopEnd >= count || e.loopStart > e.loopEnd) e.type &= ~4;
  // The count is kept only when bit 0 is on, so downstream a count of 0 means the envelope is off.
  e.count = (e.type & 1) ? count : 0;
}

}  // namespace

int ParseXm(ByteView f, XmFile& xm) {
  // Reset first, so a failed parse leaves the defaults.
  xm = XmFile{};
  if (!f.Has(0, XmHeaderBytes) || std::memcmp(f.data, "Extended Module: ", 17) != 0) return 1;
  if (f.U16(58) < 0x104) return 1;
  xm.file = f;
  CopyFileText(xm.title, sizeof xm.title, f, 17, 20);
  // The header size is counted from offset 60, so the patterns begin at 60 + headerSize.
  const uint32_t headerSize = f.U32(60);
  xm.songLength = std::min<int>(f.U16(64), XmMaxOrders);
  xm.restart = f.U16(66);
  xm.channels = f.U16(68);
  if (xm.channels < 1 || xm.channels > XmMaxChannels) return 1;
  xm.patternCount = f.U16(70);
  xm.instrumentCount = std::min<int>(f.U16(72), XmMaxInstruments);
  xm.linear = f.U16(74) & 1;
  xm.speed = f.U8(76);
  xm.tempo = f.U8(78);
  std::memcpy(xm.orders, f.At(80), XmMaxOrders);

  int slots = xm.patternCount;
  // An order naming a pattern past the stored ones still gets a default slot of 64 rows with no
  // data; for example, 2 stored patterns with orders {0, 5} give 6 slots.
  for (int j = 0; j < xm.songLength; ++j) slots = std::max(slots, xm.orders[j] + 1);
  xm.patterns.assign(slots, XmPatternSlot{});

  // Stored patterns, in number order. A file cut short inside them keeps
  // the rest empty.
  size_t pos = 60 + size_t(headerSize);
  for (int j = 0; j < xm.patternCount; ++j) {
    if (!f.Has(pos, 9)) {
      // Placing pos past the end makes every later stage find no bytes there.
      pos = f.size + 1;
      break;
    }
    const uint32_t headerLength = f.U32(pos);
    XmPatternSlot& p = xm.patterns[j];
    p.rows = f.U16(pos + 5);
    const uint32_t packed = f.U16(pos + 7);
    if (headerLength > f.size - pos) {
      pos = f.size + 1;
      break;
    }
    // A header length below 9 counts as 9, so pos always moves past the fields just read.
    pos += headerLength < 9 ? 9 : headerLength;
    p.dataOffset = uint32_t(std::min(pos, f.size));
    p.dataBytes = uint32_t(std::min<size_t>(packed, f.Avail(pos)));
    // pos advances by the full packed length even when dataBytes was cut, so any later slot finds
    // nothing.
    pos += packed;
  }

  // Instruments follow the last pattern. A file that ends early leaves the
  // rest of the instruments empty.
  const int instruments = std::max(xm.instrumentCount, 1);
  // There is always at least one instrument entry, even when the file stores none.
  xm.instruments.resize(instruments);
  for (int j = 0; j < xm.instrumentCount && f.Has(pos, 29); ++j) {
    XmInstrument& ins = xm.instruments[j];
    const size_t at = pos;
    uint32_t size = f.U32(at);
    // Like the pattern header, a size below the 29 bytes just read is raised so the next
    // instrument starts after them.
    if (size < 29) size = 29;
    CopyFileText(ins.name, sizeof ins.name, f, at + 4, 22);
    int s = f.U16(at + 27);
    pos = at + size;
    // An instrument without samples, or one whose size runs past the end, keeps only its name.
    if (s == 0 || pos > f.size) continue;
    uint32_t sampleHeaderSize = f.U32(at + 29);
    // At least 40, since each sample header's fields are read up to hp + 40.
    if (sampleHeaderSize < 40) sampleHeaderSize = 40;
    std::memcpy(ins.map, f.Sub(at + 33, 96).data, f.Sub(at + 33, 96).size);
    // Volume points at 129, count 225, sustain 227, loop 228/229 and type 233; pan points at 177,
    // with 226, 230, 231/232 and 234.
    ReadEnvelope(f, at, 129, 225, 227, 228, 233, ins.volume);
    ReadEnvelope(f, at, 177, 226, 230, 231, 234, ins.pan);
    ins.fadeout = f.U16(at + 239);
    // Only the sample headers the file holds.
    const size_t fit = f.Avail(pos) / sampleHeaderSize;
    // For example, 100 bytes left with 40-byte headers fit 2, so a stated 5 becomes 2.
    if (size_t(s) > fit) s = int(fit);
    ins.sampleCount = s;
    ins.samples.resize(s);
    for (int i = 0; i < s; ++i) {
      XmSampleHeader& h = ins.samples[i];
      const size_t hp = pos + size_t(i) * sampleHeaderSize;
      h.length = f.U32(hp);
      h.loopStart = f.U32(hp + 4);
      h.loopLength = f.U32(hp + 8);
      h.volume = f.U8(hp + 12);
      h.fineTune = f.S8(hp + 13);
      h.type = f.U8(hp + 14);
      h.pan = f.U8(hp + 15);
      h.relativeNote = f.S8(hp + 16);
      CopyFileText(h.name, sizeof h.name, f, hp + 18, 22);
    }
    pos += size_t(s) * sampleHeaderSize;
    // The sample data follows all of the instrument's headers, one sample after another in header
    // order.
    for (int i = 0; i < s; ++i) {
      XmSampleHeader& h = ins.samples[i];
      h.dataOffset = uint32_t(std::min(pos, f.size));
      h.dataBytes = uint32_t(std::min<size_t>(h.length, f.Avail(pos)));
      pos += h.length;
      if (pos > f.size) pos = f.size + 1;  // the rest of the file is gone
    }
  }
  return 0;
}

void DecodeXmPattern(const XmFile& xm, const XmPatternSlot& slot, std::vector<XmCell>& cells) {
  const int n = xm.channels;
  // Every cell starts zero, so cells past the end of the data stay empty.
  cells.assign(size_t(slot.rows) * n, XmCell{0, 0, 0, 0, 0, 0});
  ByteView d = xm.file.Sub(slot.dataOffset, slot.dataBytes);
  size_t pos = 0;
  for (size_t c = 0; c < cells.size() && pos < d.size; ++c) {
    XmCell& cell = cells[c];
    uint8_t b = d.U8(pos);
    uint8_t fields;
    if (b & 0x80) {
      fields = b & 0x1F;
      ++pos;
    } else {
      // pos is not advanced here: this first byte is itself the note, and all five bytes follow.
      fields = 0x1F;  // a full five-byte cell
    }
    // Fields beyond the data are missing (0) and the cell lacks them.
    uint8_t* out[5] = {&cell.note, &cell.instrument, &cell.volume, &cell.effect, &cell.param};
    for (int i = 0; i < 5; ++i) {
      if (!(fields & (1 << i))) continue;
      if (pos >= d.size) {
        // The bit is cleared, so consumers see the field as absent rather than as a zero value.
        fields &= uint8_t(~(1 << i));
        continue;
      }
      *out[i] = d.U8(pos++);
    }
    cell.fields = fields;
  }
}

int32_t ProbeXmHeader(const uint8_t* header, LoaderFileInfo* info) {
  if (!ProbeTrackerHeader(header, info, FormatXm, {"Extended Module:", 0, 17, 20})) return 0;
  info->channels = ReadLeSigned16(header + 68);
  return 1;
}
