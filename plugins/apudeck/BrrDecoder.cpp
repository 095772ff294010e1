/*
 * Reads the sample directory in 64 KiB sound RAM and decodes BRR sources into 16-bit PCM for the
 * sound device. DecodeBrrSample first scans 9-byte blocks from the source's start address to the
 * block whose header has the END bit. It then takes the loop from the loop word and decodes each
 * block's 16 nibbles through one of four prediction filters. RegisterSamples reuses one PCM vector
 * for all 256 sources and passes each decoded description to AddSample.
 */
#include "plugins/apudeck/BrrDecoder.h"

#include <algorithm>

#include "CSoundDevice.h"
#include "SampleDesc.h"
#include "plugins/apudeck/SpcVoiceBridge.h"

namespace apudeck {
namespace {

uint16_t Word(const uint8_t* ram, uint32_t at) {
  // Each byte address wraps, so a word at $FFFF takes its high byte from $0000.
  return uint16_t(ram[at & 0xFFFF] | ram[(at + 1) & 0xFFFF] << 8);
}
uint32_t Entry(uint8_t dir, int source) {
  // For dir 0xFF and source 0xFF, 0xFF00 + 0x3FC = 0x102FC, which is masked to 0x02FC.
  return (uint32_t(dir) * 256 + uint32_t(source & 0xFF) * 4) & 0xFFFF;
}

// Truncation toward zero of n / d for the filter products.
int32_t Trunc(int64_t n, int64_t d) { return int32_t(n / d); }

}  // namespace

uint16_t GetSampleStart(const uint8_t* ram, uint8_t dir, int source) { return Word(ram, Entry(dir, source)); }

uint16_t GetSampleLoop(const uint8_t* ram, uint8_t dir, int source) {
  return Word(ram, Entry(dir, source) + 2);
}

int DecodeBrrSample(const uint8_t* ram, uint8_t dir, int source, SampleDesc& desc,
                    std::vector<int16_t>& pcm) {
  const uint32_t start = GetSampleStart(ram, dir, source);
  // The END block: every block read lies wholly inside the 64 KiB RAM, and
  // the scan stops once the source is too long to be usable.
  int32_t blocks = 0;
  uint32_t at = start;
  for (;;) {
    // This is checked before the header is read, so the scan never reads past RAM; a start of
    // 0xFFF8 fails at once.
    if (at + kBrrBlockBytes > 0x10000) return 1;  // no END before the end of RAM
    if (++blocks > kBrrMaxBlocks) return 1;
    if (ram[at] & 1) break;
    at += kBrrBlockBytes;
  }
  const int32_t length = blocks * 16;
  const uint8_t endHeader = ram[at];

  int32_t loopMode = 0, loopStart = 0, loopEnd = 0;
  if (endHeader & 2) {
    const int32_t diff = int32_t(GetSampleLoop(ram, dir, source)) - int32_t(start);
    // The loop offset is rounded to whole blocks: a loop word 20 bytes past the start gives block
    // 2, sample 32. A loop equal to the length leaves the sample unlooped.
    const int32_t ls = (diff / kBrrBlockBytes) * 16;
    if (ls < 0 || ls > length) return 1;
    if (ls < length) {
      loopMode = 1;
      loopStart = ls;
      loopEnd = length;
    }
  }

  pcm.resize(size_t(length));
  int32_t p1 = 0, p2 = 0;
  size_t out = 0;
  for (int32_t b = 0; b < blocks; ++b) {
    // start + b * 9 stays inside RAM because the scan found the END block fits.
    const uint8_t* block = ram + start + uint32_t(b) * kBrrBlockBytes;
    const int shift = block[0] >> 4;
    const int filter = (block[0] >> 2) & 3;
    for (int i = 0; i < 16; ++i) {
      const uint8_t byte = block[1 + i / 2];
      int32_t nibble = (i & 1) ? (byte & 0x0F) : (byte >> 4);
      // Nibbles are signed 4-bit values, so 0x9 becomes -7. The value is then shifted by the
      // header's top four bits; shift 12 on -8 gives -32768.
      if (nibble >= 8) nibble -= 16;
      const int32_t s = nibble * (1 << shift);
      int32_t y;
      switch (filter) {
        case 0:
          y = s;
          break;
        case 1:
          y = s + Trunc(int64_t(p1) * 15, 16);
          break;
        case 2:
          // With p1 = 1000 and p2 = 500, this adds (122000 - 30000) / 64 = 1437.
          y = s + Trunc(int64_t(p1) * 122 - int64_t(p2) * 60, 64);
          break;
        default:
          y = s + Trunc(int64_t(p1) * 115 - int64_t(p2) * 52, 64);
          break;
      }
      // The value is clamped before it becomes p1, so the next prediction starts from the stored
      // sample.
      y = std::clamp(y, -32768, 32767);
      pcm[out++] = int16_t(y);
      p2 = p1;
      p1 = y;
    }
  }

  desc.bits = 16;
  desc.channels = 1;
  desc.length = length;
  desc.baseNote = kSampleBaseNote;
  desc.rate = kSampleRate;
  desc.reserved1 = 0;
  desc.reserved2 = 255;
  desc.loopMode = loopMode;
  desc.loopStart = loopStart;
  desc.loopEnd = loopEnd;
  desc.data = pcm.data();
  return 0;
}

int RegisterSamples(const uint8_t* ram, uint8_t dir, CSoundDevice* device) {
  std::vector<int16_t> pcm;
  int registered = 0;
  for (int s = 0; s < 256; ++s) {
    SampleDesc desc{};
    // A failed source is skipped and not counted, so the result can be below 256.
    if (DecodeBrrSample(ram, dir, s, desc, pcm) != 0) continue;
    if (device) device->AddSample(s, &desc);
    ++registered;
  }
  return registered;
}

}  // namespace apudeck
