/*
 * Parses an IT module from a byte view. ParseIt checks the magic and reads the header, then the
 * order list and the instrument, sample and pattern offset tables that follow it. It turns each
 * instrument record, old or new form, into the newer ItInstrument layout with checked envelopes,
 * and reads the sample headers. ParseItPattern later unpacks one pattern through the view ParseIt
 * kept in it.file, so the bytes must still be there when patterns are read.
 */
#include "loading/it/ItFile.h"

#include <algorithm>
#include <cstring>

#include "LoaderInfo.h"
#include "loading/BuiltinReader.h"

namespace {

constexpr size_t kNewInstrumentBytes = 550;
constexpr size_t kOldInstrumentBytes = 554;

// At most 25 nodes; a loop or sustain loop whose nodes do not exist or
// run backwards is dropped.
void CheckEnvelope(uint8_t* e) {
  // Example: count 3 with loop nodes 1..3 fails, since 3 >= 3, and clears the loop bit.
  if (e[1] > ItEnvelopeNodes) e[1] = ItEnvelopeNodes;
  const int count = e[1];
  if (e[2] >= count || e[3] >= count || e[2] > e[3]) e[0] &= uint8_t(~2);
  if (e[4] >= count || e[5] >= count || e[4] > e[5]) e[0] &= uint8_t(~4);
  // An envelope with no nodes is switched off completely.
  if (count == 0) e[0] = 0;
}

void CopyEnvelope(const ByteView& f, size_t at, uint8_t* out) {
  std::memcpy(out, f.At(at), ItEnvelopeBytes);
  CheckEnvelope(out);
}

void ReadNewInstrument(const ByteView& f, size_t at, ItInstrument& ins) {
  ins.newNoteAction = f.U8(at + 0x11);
  ins.duplicateCheckType = f.U8(at + 0x12);
  ins.duplicateCheckAction = f.U8(at + 0x13);
  ins.fadeout = f.U16(at + 0x14);
  ins.globalVolume = std::min<int>(f.U8(at + 0x18), 128);
  ins.defaultPan = f.U8(at + 0x19);
  CopyFileText(ins.name, sizeof ins.name, f, at + 0x20, 26);
  std::memcpy(ins.table, f.At(at + 0x40), sizeof ins.table);
  CopyEnvelope(f, at + 0x130, ins.volume);
  CopyEnvelope(f, at + 0x182, ins.pan);
}

// The older record: one volume envelope of up to 25 {tick, value} nodes;
// no pan envelope, no global volume or default pan.
void ReadOldInstrument(const ByteView& f, size_t at, ItInstrument& ins) {
  ins.newNoteAction = f.U8(at + 0x1A);
  // This record counts its fadeout against 512 rather than 1024.
  ins.fadeout = 2 * f.U16(at + 0x18);
  CopyFileText(ins.name, sizeof ins.name, f, at + 0x20, 26);
  std::memcpy(ins.table, f.At(at + 0x40), sizeof ins.table);
  uint8_t* e = ins.volume;
  // Only the low three flag bits carry over.
  e[0] = f.U8(at + 0x11) & 7;
  e[2] = f.U8(at + 0x12);
  e[3] = f.U8(at + 0x13);
  e[4] = f.U8(at + 0x14);
  e[5] = f.U8(at + 0x15);
  int count = 0;
  for (; count < ItEnvelopeNodes; ++count) {
    const uint8_t tick = f.U8(at + 0x1F8 + 2 * count);
    const uint8_t value = f.U8(at + 0x1F8 + 2 * count + 1);
    if (tick == 0xFF || value == 0xFF) break;  // the end of the list
    e[6 + 3 * count] = value;
    // The old form stores byte ticks, so the tick's high byte is always 0.
    e[6 + 3 * count + 1] = tick;
    e[6 + 3 * count + 2] = 0;
  }
  e[1] = uint8_t(count);
  CheckEnvelope(e);
}

}  // namespace

int ParseIt(ByteView f, ItFile& it) {
  // Resets the output first, so a failed parse leaves no fields from an earlier file.
  it = ItFile{};
  if (!f.Has(0, ItHeaderBytes) || std::memcmp(f.data, "IMPM", 4) != 0) return 1;
  it.file = f;
  CopyFileText(it.title, sizeof it.title, f, 4, 26);
  const size_t orderCount = f.U16(0x20);
  const size_t insCount = f.U16(0x22);
  const size_t smpCount = f.U16(0x24);
  const size_t patCount = f.U16(0x26);
  it.compatibleVersion = f.U16(0x2A);
  it.flags = f.U16(0x2C);
  it.speed = f.U8(0x32);
  it.tempo = f.U8(0x33);
  // A channel counts as enabled when bit 7 of its pan byte is clear; channels 0..3 enabled and the
  // rest at 0x80 gives 4.
  for (int c = 0; c < 64; ++c)
    if (!(f.U8(0x40 + c) & 0x80)) it.channels = c + 1;

  // The tables are sized from the header and must lie in the file.
  const size_t insTable = ItHeaderBytes + orderCount;
  const size_t smpTable = insTable + 4 * insCount;
  const size_t patTable = smpTable + 4 * smpCount;
  // Example: 10 orders, 2 instruments, 3 samples and 4 patterns place the tables at 202, 210 and
  // 222, ending at 238. The counts are 16-bit, so these sums cannot overflow.
  if (!f.Has(ItHeaderBytes, patTable + 4 * patCount - ItHeaderBytes)) return 1;
  // At most 256 orders are played (the format's limit; order labels and
  // position jumps reach no further), which also bounds the song's length.
  it.orders.assign(f.At(ItHeaderBytes), f.At(ItHeaderBytes) + std::min<size_t>(orderCount, 256));

  // Versions below 0x200 use the older 554-byte instrument record.
  const bool oldForm = it.compatibleVersion < 0x200;
  it.instruments.resize(std::min<size_t>(insCount, ItSongInstruments));
  // Instrument records are read only in instrument mode; otherwise every entry stays not present.
  if (it.InstrumentMode()) {
    for (size_t i = 0; i < it.instruments.size(); ++i) {
      const size_t at = f.U32(insTable + 4 * i);
      // An offset of 0 leaves the slot empty, but a record cut short fails the whole parse.
      if (at == 0) continue;
      if (!f.Has(at, oldForm ? kOldInstrumentBytes : kNewInstrumentBytes)) return 1;
      ItInstrument& ins = it.instruments[i];
      ins.present = true;
      if (oldForm)
        ReadOldInstrument(f, at, ins);
      else
        ReadNewInstrument(f, at, ins);
    }
  }

  it.samples.resize(std::min<size_t>(smpCount, ItSongSamples));
  for (size_t j = 0; j < it.samples.size(); ++j) {
    const size_t at = f.U32(smpTable + 4 * j);
    if (at == 0) continue;
    if (!f.Has(at, 80)) return 1;
    ItSampleHeader& h = it.samples[j];
    h.present = true;
    h.globalVolume = std::min<int>(f.U8(at + 0x11), 64);
    h.flags = f.U8(at + 0x12);
    h.defaultVolume = std::min<int>(f.U8(at + 0x13), 64);
    CopyFileText(h.name, sizeof h.name, f, at + 0x14, 26);
    h.conversion = f.U8(at + 0x2E);
    h.length = f.U32(at + 0x30);
    h.loopBegin = f.U32(at + 0x34);
    h.loopEnd = f.U32(at + 0x38);
    h.c5Speed = f.U32(at + 0x3C);
    h.dataOffset = f.U32(at + 0x48);
  }

  // The pattern offsets are not checked here; ParseItPattern checks each one when it reads it.
  it.patternOffsets.resize(patCount);
  for (size_t j = 0; j < patCount; ++j) it.patternOffsets[j] = f.U32(patTable + 4 * j);
  return 0;
}

bool ParseItPattern(const ItFile& it, int j, ItPattern& p) {
  p.cells.clear();
  p.rows = 64;
  const uint32_t at = j >= 0 && j < int(it.patternOffsets.size()) ? it.patternOffsets[j] : 0;
  // An offset of 0 or an index outside the table gives 64 empty rows.
  if (at == 0) {
    p.rowStart.assign(p.rows + 1, 0);
    return true;
  }
  const ByteView& f = it.file;
  if (!f.Has(at, 8)) return false;
  p.rows = f.U16(at + 2);
  if (p.rows < 1 || p.rows > 256) return false;
  // The packed data follows the 8-byte pattern header, which holds its length in the first word
  // and the row count at +2.
  const ByteView d = f.Sub(size_t(at) + 8, f.U16(at));
  p.rowStart.assign(p.rows + 1, 0);

  // Packing memories: each pattern is packed on its own.
  uint8_t lastMask[64] = {}, last[64][5] = {};
  size_t pos = 0;
  int row = 0;
  while (row < p.rows && pos < d.size) {
    const uint8_t c = d.U8(pos++);
    // A zero byte ends the row: the next row starts at the current cell count.
    if (c == 0) {
      p.rowStart[++row] = uint32_t(p.cells.size());
      continue;
    }
    const int ch = (c - 1) & 63;
    // Bit 7 means a new mask byte follows; otherwise the channel's last mask is reused.
    if (c & 0x80) {
      if (pos >= d.size) break;
      lastMask[ch] = d.U8(pos++);
    }
    const uint8_t mask = lastMask[ch];
    // The note, instrument and volume take one byte each, and the effect takes two. Mask 0x0B
    // needs 4 bytes.
    const size_t need = (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1) + 2 * ((mask >> 3) & 1);
    // A cell cut short ends decoding; the rows already read are kept.
    if (!d.Has(pos, need)) break;
    if (mask & 1) last[ch][0] = d.U8(pos++);
    if (mask & 2) last[ch][1] = d.U8(pos++);
    if (mask & 4) last[ch][2] = d.U8(pos++);
    if (mask & 8) {
      last[ch][3] = d.U8(pos++);
      last[ch][4] = d.U8(pos++);
    }
    // High-nibble bits reuse remembered values, so they count as present too: mask 0x90 gives 9, a
    // note and an effect.
    const uint8_t has = uint8_t((mask | mask >> 4) & 15);
    p.cells.push_back(
        ItCell{uint8_t(ch), has, last[ch][0], last[ch][1], last[ch][2], last[ch][3], last[ch][4]});
  }
  // Rows never reached start at the final cell count, so they are empty.
  for (int r = row + 1; r <= p.rows; ++r) p.rowStart[r] = uint32_t(p.cells.size());
  return true;
}

int32_t ProbeItHeader(const uint8_t* header, LoaderFileInfo* info) {
  // Hands the header to the shared tracker probe with the IT magic and format id.
  return ProbeTrackerHeader(header, info, FormatIt, {"IMPM", 0, 4, 26});
}
