/*
 * Expands compressed WAVE data chunks into 16-bit mono PCM. DecodeCompressedWave clears out and
 * picks a decoder by the format tag; each decoder checks channels, bit depth and block size,
 * decodes into an interleaved frame buffer, and MixDown appends that buffer to out. The ADPCM
 * decoders reuse one buffer per block, and the G.711 decoder treats the chunk as one run of bytes.
 */
#include "engine/sequencer/WaveDecoders.h"

#include <algorithm>

#include "base/ByteView.h"

namespace {

// Indexed by ImaState::index, which Next keeps within 0 to 88.
constexpr int16_t kImaSteps[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Chosen by a nibble's three magnitude bits; the sign bit does not change the index.
constexpr int8_t kImaIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Multipliers on the delta, in 256ths, chosen by the whole unsigned 4-bit code.
constexpr int kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                   768, 614, 512, 409, 307, 230, 230, 230};

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

struct ImaState {
  int sample;
  int index;
  // Traced: index 0 gives step 7, and nibble 7 gives diff 0 + 7 + 3 + 1 = 11, so sample rises by
  // 11 and index moves by 8; nibble 15 subtracts the same 11.
  int16_t Next(unsigned nibble) {
    int step = kImaSteps[index];
    int diff = step >> 3;
    if (nibble & 4) diff += step;
    if (nibble & 2) diff += step >> 1;
    if (nibble & 1) diff += step >> 2;
    sample = Clamp16(nibble & 8 ? sample - diff : sample + diff);
    index = std::clamp(index + kImaIndexShift[nibble & 7], 0, 88);
    return static_cast<int16_t>(sample);
  }
};

// Interleaved frames of `channels` channels mixed down into out.
void MixDown(const std::vector<int16_t>& frames, int channels, std::vector<int16_t>& out) {
  // Mono frames are copied as they stand; stereo pairs are averaged, truncating toward zero.
  if (channels == 1) {
    out.insert(out.end(), frames.begin(), frames.end());
    return;
  }
  for (size_t i = 0; i + 1 < frames.size(); i += 2)
    out.push_back(static_cast<int16_t>((frames[i] + frames[i + 1]) / 2));
}

bool DecodeIma(const WaveFormat& f, const uint8_t* data, size_t bytes, std::vector<int16_t>& out) {
  const int ch = f.channels;
  // The block must hold more than the 4-byte header per channel, and the rest must split into
  // whole 4-byte groups per channel.
  if ((ch != 1 && ch != 2) || f.bits != 4 || f.blockAlign <= 4 * ch || f.blockAlign % (4 * ch)) return false;
  // The header sample plus two frames per data byte per channel: mono with blockAlign 256 gives
  // 252 * 2 + 1 = 505 frames.
  const size_t perBlock = (f.blockAlign - 4 * ch) * 2 / ch + 1;
  std::vector<int16_t> frames(perBlock * ch);
  // A final partial block is not decoded.
  for (size_t at = 0; at + f.blockAlign <= bytes; at += f.blockAlign) {
    const uint8_t* b = data + at;
    ImaState state[2];
    for (int c = 0; c < ch; ++c) {
      // Each channel's header holds a signed 16-bit first sample, then the step index byte,
      // clamped to 88; its fourth byte is not read.
      state[c] = ImaState{ReadLeSigned16(b + 4 * c), std::min<int>(b[4 * c + 2], 88)};
      frames[c] = static_cast<int16_t>(state[c].sample);
    }
    // Then 4-byte groups of eight nibbles per channel, low nibble first.
    const uint8_t* p = b + 4 * ch;
    const size_t groups = (f.blockAlign - 4 * ch) / (4 * ch);
    for (size_t g = 0; g < groups; ++g)
      for (int c = 0; c < ch; ++c)
        for (int k = 0; k < 8; ++k) {
          const uint8_t byte = *(p + k / 2);
          const unsigned nibble = k & 1 ? byte >> 4 : byte & 15;
          frames[(1 + g * 8 + k) * ch + c] = state[c].Next(nibble);
          // After a channel's eight nibbles, p moves past that channel's 4 bytes, so the channels'
          // groups alternate.
          if (k == 7) p += 4;
        }
    MixDown(frames, ch, out);
  }
  return true;
}

bool DecodeMsAdpcm(const WaveFormat& f, const uint8_t* data, size_t bytes, std::vector<int16_t>& out) {
  const int ch = f.channels;
  // Needs seven header bytes per channel and at least the 4 extra bytes, the pair count being read
  // at extra + 2.
  if ((ch != 1 && ch != 2) || f.bits != 4 || f.blockAlign < 7 * ch || f.extraBytes < 4) return false;
  const unsigned coefCount = ReadLe16(f.extra + 2);
  // The coefficient pairs take 4 bytes each from extra + 4, and all of them must lie within
  // extraBytes.
  if (coefCount == 0 || f.extraBytes < 4 + 4 * size_t(coefCount)) return false;
  auto coef = [&](unsigned i, int k) { return ReadLeSigned16(f.extra + 4 + 4 * i + 2 * k); };
  // Two header samples plus two frames per data byte per channel: mono blockAlign 256 gives 249 *
  // 2 + 2 = 500.
  const size_t perBlock = (f.blockAlign - 7 * ch) * 2 / ch + 2;
  std::vector<int16_t> frames(perBlock * ch);
  for (size_t at = 0; at + f.blockAlign <= bytes; at += f.blockAlign) {
    const uint8_t* b = data + at;
    // The products and the step can pass the range of int on hostile input
    // (coefficients and the step are any 16-bit values): computed in 64
    // bits, the sample clamped to 16 bits and the step kept to the 16-bit
    // word the block header holds.
    int pred[2];
    int64_t delta[2], s1[2], s2[2];
    for (int c = 0; c < ch; ++c) {
      pred[c] = b[c];
      // A predictor index that names no pair ends the whole decode with false, leaving the earlier
      // blocks in out.
      if (static_cast<unsigned>(pred[c]) >= coefCount) return false;
      delta[c] = ReadLeSigned16(b + ch + 2 * c);
      s1[c] = ReadLeSigned16(b + 3 * ch + 2 * c);
      s2[c] = ReadLeSigned16(b + 5 * ch + 2 * c);
      // s2 is the older header sample, so it becomes the block's first frame and s1 its second.
      frames[c] = static_cast<int16_t>(s2[c]);
      frames[ch + c] = static_cast<int16_t>(s1[c]);
    }
    // Nibbles high first, channels interleaved per nibble.
    const uint8_t* p = b + 7 * ch;
    const size_t nibbles = (perBlock - 2) * ch;
    for (size_t n = 0; n < nibbles; ++n) {
      const int c = static_cast<int>(n % ch);
      const unsigned code = n & 1 ? p[n / 2] & 15 : p[n / 2] >> 4;
      const int signedCode = code & 8 ? static_cast<int>(code) - 16 : static_cast<int>(code);
      // The last two samples are weighted by the block's chosen pair and scaled down by 8 bits.
      const int64_t predicted = (s1[c] * coef(pred[c], 0) + s2[c] * coef(pred[c], 1)) >> 8;
      const int16_t v = Clamp16(predicted + signedCode * delta[c]);
      s2[c] = s1[c];
      s1[c] = v;
      // Example: code 4 with delta 100 gives 307 * 100 / 256 = 119.
      delta[c] = std::clamp<int64_t>(kMsAdaptation[code] * delta[c] / 256, 16, 0x7FFF);
      // n already counts interleaved samples, so it indexes the frames directly past the two
      // header frames.
      frames[2 * ch + n] = v;
    }
    MixDown(frames, ch, out);
  }
  return true;
}

bool DecodeG711(const WaveFormat& f, const uint8_t* data, size_t bytes, std::vector<int16_t>& out) {
  const int ch = f.channels;
  if ((ch != 1 && ch != 2) || f.bits != 8) return false;
  std::vector<int16_t> frames;
  frames.reserve(bytes);
  // For a stereo chunk of odd length, the last byte is dropped.
  const size_t whole = bytes - bytes % ch;
  for (size_t i = 0; i < whole; ++i)
    frames.push_back(f.tag == WaveFormatALaw ? DecodeALaw(data[i]) : DecodeMuLaw(data[i]));
  MixDown(frames, ch, out);
  return true;
}

}  // namespace

int16_t DecodeALaw(uint8_t code) {
  // A fixed mask flips bits first; bits 4 to 6 then give the segment and bits 0 to 3 the mantissa,
  // moved four bits up.
  code ^= 0x55;
  int t = (code & 15) << 4;
  const int segment = (code & 0x70) >> 4;
  if (segment == 0) {
    t += 8;
  } else {
    // Segments above 0 add a fixed offset and shift by one less than the segment number; a set bit
    // 7 then gives a positive sample.
    t = (t + 0x108) << (segment - 1);
  }
  return static_cast<int16_t>(code & 0x80 ? t : -t);
}

int16_t DecodeMuLaw(uint8_t code) {
  // The code is inverted; the mantissa, moved three bits up, gets a fixed bias, is shifted by the
  // segment in bits 4 to 6, and loses the bias again, with a set bit 7 giving a negative sample.
  code = static_cast<uint8_t>(~code);
  int t = ((code & 15) << 3) + 0x84;
  t <<= (code & 0x70) >> 4;
  return static_cast<int16_t>(code & 0x80 ? 0x84 - t : t - 0x84);
}

bool DecodeCompressedWave(const WaveFormat& f, const uint8_t* data, size_t bytes, std::vector<int16_t>& out) {
  // out is cleared first, so it holds only this chunk's samples.
  out.clear();
  switch (f.tag) {
    case WaveFormatImaAdpcm:
      return DecodeIma(f, data, bytes, out);
    case WaveFormatMsAdpcm:
      return DecodeMsAdpcm(f, data, bytes, out);
    case WaveFormatALaw:
    case WaveFormatMuLaw:
      return DecodeG711(f, data, bytes, out);
    default:
      // Plain PCM and any other tag are refused here.
      return false;
  }
}
