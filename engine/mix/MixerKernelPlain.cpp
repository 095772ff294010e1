// "Stereo 32bit Mixer": no interpolation; volume and pan are folded into two
// rows of the volume table chosen once per call, so a frame costs table
// lookups and additions only.
#include "engine/mix/MixerKernel.h"
#include "engine/mix/MixerKernelForms.h"
#include "engine/mix/MixerKernelPosition.h"

using namespace mixpos;

namespace {

// Runs body(frame) frames times: the first frames % 16, then blocks of 16
// unrolled.
template <typename Body>
inline void Unrolled16(int frames, Body body) {
  int head = frames & 15;
  while (head-- > 0) body();
  for (int blocks = frames >> 4; blocks > 0; --blocks) {
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) body();
  }
}

// 16-bit value from its two bytes: the signed high byte indexes the table
// and the unsigned low byte adds a 1/256 part.
inline int32_t Word(const int32_t* row, const uint8_t* w) {
  return row[static_cast<int8_t>(w[1]) + 128] + (row[w[0]] >> 8);
}

// The panned routines: volume and pan pick two rows once per call, then
// frame(out, rowL, rowR, at) adds the frame at index `at` of the data.
template <typename Frame>
inline void MixPanned(int frames, int32_t* out, VoiceRecord* voice, int volume, int pan, Frame frame) {
  if (frames <= 0) return;
  const mixform::Rows rows = mixform::PlainRows(volume, pan, false);
  const int32_t* rowL = rows.left;
  const int32_t* rowR = rows.right;
  int64_t pos = LoadLow(voice);
  const int64_t step = voice->step;
  Unrolled16(frames, [&] {
    frame(out, rowL, rowR, pos >> 16);
    out += 2;
    pos += step;
  });
  StoreLow(voice, pos);
}

}  // namespace

void MixSkip(int frames, int32_t*, const uint8_t*, VoiceRecord* voice, int, int) {
  if (frames <= 0) return;
  StoreLow(voice, LoadLow(voice) + static_cast<int64_t>(voice->step) * frames);
}

void MixMono8(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan) {
  if (frames <= 0) return;
  volume = ClampVolume(volume);
  pan = ClampPan(pan);
  const MixVolumeTable* t = ActiveMixVolumeTable();
  int64_t pos = LoadLow(voice);
  const int64_t step = voice->step;
  if (pan == 0 || pan == -128 || pan == 127) {
    // Centre and the two hard sides use the half-volume row directly.
    const int32_t* row = MixVolumeRow(t, volume >> 1);
    if (pan == 0) {
      Unrolled16(frames, [&] {
        const int32_t v = row[data[pos >> 16]];
        Add(out[0], v);
        Add(out[1], v);
        out += 2;
        pos += step;
      });
    } else {
      const int side = pan == 127 ? 1 : 0;
      Unrolled16(frames, [&] {
        Add(out[side], row[data[pos >> 16]]);
        out += 2;
        pos += step;
      });
    }
  } else {
    const mixform::Rows rows = mixform::PlainRows(volume, pan, false);
    const int32_t* rowL = rows.left;
    const int32_t* rowR = rows.right;
    Unrolled16(frames, [&] {
      const uint8_t b = data[pos >> 16];
      Add(out[0], rowL[b]);
      Add(out[1], rowR[b]);
      out += 2;
      pos += step;
    });
  }
  StoreLow(voice, pos);
}

void MixMono16(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan) {
  MixPanned(frames, out, voice, volume, pan,
            [data](int32_t* o, const int32_t* rowL, const int32_t* rowR, int64_t at) {
              const uint8_t* w = data + 2 * at;
              Add(o[0], Word(rowL, w));
              Add(o[1], Word(rowR, w));
            });
}

void MixStereo8(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan) {
  MixPanned(frames, out, voice, volume, pan,
            [data](int32_t* o, const int32_t* rowL, const int32_t* rowR, int64_t at) {
              const uint8_t* f = data + 2 * at;
              Add(o[0], rowL[f[0]]);
              Add(o[1], rowR[f[1]]);
            });
}

void MixStereo16(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan) {
  MixPanned(frames, out, voice, volume, pan,
            [data](int32_t* o, const int32_t* rowL, const int32_t* rowR, int64_t at) {
              const uint8_t* f = data + 4 * at;
              Add(o[0], Word(rowL, f));
              Add(o[1], Word(rowR, f + 2));
            });
}
