/*
 * Reads a MOD module from an IModSource into a ModFile. ReadModFile reads the 1084-byte header and
 * gets the channel count from the magic. It then unpacks the sample headers and order table, reads
 * as many patterns as the highest order entry needs, and reads each sample's data in turn. Cell
 * decodes one packed 4-byte cell on demand, so patterns stay raw bytes until they are converted.
 */
#include "loading/mod/ModFile.h"

#include <cstring>

#include "ByteOrder.h"

ModCell ModFile::Cell(int pattern, int row, int channel) const {
  // Cells are stored pattern by pattern, row by row, channel by channel. In a 4-channel file,
  // pattern 1, row 2, channel 3 starts at ((64 + 2) * 4 + 3) * 4 = 1068.
  const uint8_t* c = &patterns[((size_t(pattern) * ModRows + row) * channels + channel) * 4];
  ModCell cell;
  cell.period = ReadBe16(c) & 0x0FFF;
  // The sample number is split over two nibbles: bytes 0x1A, 0xC0, 0x2F give period 0xAC0 and
  // sample 0x12.
  cell.sample = (c[0] & 0xF0) | (c[2] >> 4);
  cell.effect = c[2] & 0x0F;
  cell.param = c[3];
  return cell;
}

int ModChannelsFromMagic(const uint8_t m[4]) {
  int n = 0;
  if (!memcmp(m, "M.K.", 4) || !memcmp(m, "FLT4", 4) || !memcmp(m, "M!K!", 4)) {
    n = 4;
  } else if (!memcmp(m, "FLT8", 4) || !memcmp(m, "OCTA", 4)) {
    n = 8;
  } else if (!memcmp(m + 1, "CHN", 3)) {
    n = m[0] - 48;
  } else if (!memcmp(m + 2, "CH", 2)) {
    n = (m[0] - 48) * 10 + (m[1] - 48);
  } else if (!memcmp(m, "TDZ", 3)) {
    n = m[3] - 48;
  }
  return n >= 1 && n <= ModMaxChannels ? n : 0;
}

int ReadModFile(IModSource& source, ModFile& mod) {
  uint8_t h[ModHeaderBytes];
  if (source.Read(h, sizeof h) != sizeof h) return 1;
  mod.channels = ModChannelsFromMagic(h + 1080);
  if (mod.channels == 0) return 1;

  memcpy(mod.title, h, 20);
  mod.title[20] = 0;
  for (int i = 0; i < ModSamples; ++i) {
    const uint8_t* s = h + 20 + 30 * i;
    ModSampleHeader& sh = mod.samples[i];
    memcpy(sh.name, s, 22);
    sh.name[22] = 0;
    // Byte counts are kept in 32 bits: a length of 0xFFFF words is 131070 bytes.
    sh.length = uint32_t(ReadBe16(s + 22)) * 2;
    int fine = s[24] & 0x0F;
    // The fine-tune nibble is signed: 0x0F gives -1 and 0x07 gives 7.
    sh.fineTune = fine >= 8 ? fine - 16 : fine;
    sh.volume = s[25] > 64 ? 64 : s[25];
    sh.loopStart = uint32_t(ReadBe16(s + 26)) * 2;
    sh.loopLength = uint32_t(ReadBe16(s + 28)) * 2;
    // Loops are cut to the sample: with length 1000, start 900 and loop length 200, the loop
    // length becomes 100. A start at or past the end drops the loop.
    if (sh.loopStart >= sh.length)
      sh.loopLength = 0;
    else if (sh.loopStart + sh.loopLength > sh.length)
      sh.loopLength = sh.length - sh.loopStart;
  }
  // The song-length byte counts orders of a 128-entry table.
  mod.songLength = h[950] > ModOrders ? ModOrders : h[950];
  mod.restartByte = h[951];
  memcpy(mod.orders, h + 952, ModOrders);
  int highest = 0;
  for (int i = 0; i < ModOrders; ++i)
    if (mod.orders[i] > highest) highest = mod.orders[i];
  // All 128 entries count, not only the played ones, so a high entry past songLength still makes
  // its pattern read.
  mod.patternCount = highest + 1;

  size_t patternBytes = size_t(mod.patternCount) * ModRows * mod.channels * 4;
  mod.patterns.assign(patternBytes, 0);
  if (source.Read(mod.patterns.data(), patternBytes) != patternBytes) return 1;

  for (int i = 0; i < ModSamples; ++i) {
    uint32_t n = mod.samples[i].length;
    mod.data[i].assign(n, 0);
    if (n) source.Read(mod.data[i].data(), n);  // a short read leaves silence
  }
  return 0;
}
