// "Stereo 32bit Interpolation Mixer": linear interpolation between the
// current frame and the next one (the guard frame makes the next one safe at
// the end of the data), one multiplication per side per frame with gain
// factors computed once per call.
#include "base/ByteView.h"
#include "engine/mix/MixerKernel.h"
#include "engine/mix/MixerKernelForms.h"
#include "engine/mix/MixerKernelPosition.h"

using namespace mixpos;

namespace {

inline int32_t Word(const uint8_t* w) { return ReadLeSigned16(w); }

using mixform::Gains;

// The loop of every routine: gains once per call (scaled down by Shift),
// then frame(out, k, d, fraction) adds the frame at d, `fraction`
// (0..0xFFFF) of the way to the next one.
template <int BytesPerFrame, int Shift, typename Frame>
inline void MixInterp(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan,
                      Frame frame) {
  if (frames <= 0) return;
  const Gains k = mixform::InterpGains(volume, pan, Shift);
  int64_t pos = LoadHigh(voice);
  const int64_t step = voice->step;
  for (int i = 0; i < frames; ++i) {
    frame(out, k, data + BytesPerFrame * (pos >> 16), pos & 0xFFFF);
    out += 2;
    pos += step;
  }
  StoreHigh(voice, pos);
}

}  // namespace

void MixMono8Interp(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan) {
  MixInterp<1, 9>(frames, out, data, voice, volume, pan,
                  [](int32_t* o, Gains k, const uint8_t* d, int64_t fraction) {
                    const int32_t f = static_cast<int32_t>(fraction);
                    const int32_t v = (((d[1] - d[0]) * f) >> 16) + d[0] - 128;
                    Add(o[0], k.left * v);
                    Add(o[1], k.right * v);
                  });
}

void MixMono16Interp(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan) {
  MixInterp<2, 17>(frames, out, data, voice, volume, pan,
                   [](int32_t* o, Gains k, const uint8_t* d, int64_t fraction) {
                     const int32_t f = static_cast<int32_t>(fraction);
                     const int32_t d0 = Word(d);
                     const int32_t v = (((Word(d + 2) - d0) * (f >> 1)) >> 15) + d0;
                     Add(o[0], v * k.left);
                     Add(o[1], v * k.right);
                   });
}

void MixStereo8Interp(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume,
                      int pan) {
  MixInterp<2, 9>(frames, out, data, voice, volume, pan,
                  [](int32_t* o, Gains k, const uint8_t* d, int64_t fraction) {
                    const int32_t f = static_cast<int32_t>(fraction);
                    const int32_t v0 = (((d[2] - d[0]) * f) >> 16) + d[0] - 128;
                    const int32_t v1 = (((d[3] - d[1]) * f) >> 16) + d[1] - 128;
                    Add(o[0], k.left * v0);
                    Add(o[1], k.right * v1);
                  });
}

void MixStereo16Interp(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume,
                       int pan) {
  MixInterp<4, 17>(frames, out, data, voice, volume, pan,
                   [](int32_t* o, Gains k, const uint8_t* d, int64_t f) {
                     const int32_t l0 = Word(d), r0 = Word(d + 2);
                     // The full 16-bit fraction times a 17-bit difference needs 64 bits.
                     const int32_t v0 = l0 + static_cast<int32_t>(((Word(d + 4) - l0) * f) >> 16);
                     const int32_t v1 = r0 + static_cast<int32_t>(((Word(d + 6) - r0) * f) >> 16);
                     Add(o[0], v0 * k.left);
                     Add(o[1], v1 * k.right);
                   });
}
