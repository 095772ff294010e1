#include "engine/sequencer/Sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "base/ByteView.h"
#include "base/PrefaultPages.h"

CSample PlaceholderSample;

double LogRatio(double a, double b) { return std::log(b) / std::log(a); }

namespace {

// The ProTracker periods of the three MOD octaves (C-1 856 to B-3 113 at
// finetune 0), one row per finetune -8..7 (row 8 = finetune 0). They are
// rounded to whole periods octave by octave, so halving a row's first
// octave misses some of its higher notes by up to 16 cents.
constexpr int16_t kAmigaPeriods[16][36] = {
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
     320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
     318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
     316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
     314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
     312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
     309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
     307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
     305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
     302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
     300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
     298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
     296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
     294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
     292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
     290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
     288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
};

// Periods with eight fine steps per semitone.
constexpr int16_t kFinePeriods[104] = {
    907, 900, 894, 887, 881, 875, 868, 862, 856, 850, 844, 838, 832, 826, 820, 814, 808, 802, 796, 791, 785,
    779, 774, 768, 762, 757, 752, 746, 741, 736, 730, 725, 720, 715, 709, 704, 699, 694, 689, 684, 678, 675,
    670, 665, 660, 655, 651, 646, 640, 636, 632, 628, 623, 619, 614, 610, 604, 601, 597, 592, 588, 584, 580,
    575, 570, 567, 563, 559, 555, 551, 547, 543, 538, 535, 532, 528, 524, 520, 516, 513, 508, 505, 502, 498,
    494, 491, 487, 484, 480, 477, 474, 470, 467, 463, 460, 457, 453, 450, 447, 443, 440, 437, 434, 431,
};

constexpr int16_t kS3mPeriods[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907};

// Octave and semitone of a key offset; keys below the table's first octave
// have negative octaves.
int FloorDiv12(int n) { return n >= 0 ? n / 12 : -((-n + 11) / 12); }
int FloorMod12(int n) { return n - 12 * FloorDiv12(n); }

// A period shifted down by an octave number; octaves below the table shift
// up. Never 0.
int64_t ShiftPeriod(int64_t period, int octave) {
  if (octave >= 0) {
    period = octave >= 40 ? 0 : period >> octave;
  } else {
    period <<= std::min(-octave, 30);
  }
  return period > 0 ? period : 1;
}

// The period of key offset n (12 = C-1) in a finetune row: the table's own
// within its three octaves, doubled below them and halved (truncating) above.
int64_t AmigaPeriod(int row, int n) {
  const int octave = FloorDiv12(n) - 1, semitone = FloorMod12(n);
  if (octave < 0) return ShiftPeriod(kAmigaPeriods[row][semitone], octave);
  if (octave > 2) return ShiftPeriod(kAmigaPeriods[row][24 + semitone], octave - 2);
  return kAmigaPeriods[row][12 * octave + semitone];
}

int32_t TruncStep(double v) {
  if (!(v > 0)) return 0;  // a negative or missing rate plays nothing
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

int16_t ClampInt16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// The envelopes are records inside the sample's record: the sample makes
// them engine envelopes in place and ends them with itself.
CSample::CSample() {
  new (&volumeEnvelope) CEnvelope;
  new (&pitchEnvelope) CEnvelope;
  new (&panEnvelope) CEnvelope;
}

CSample::~CSample() {
  Free();
  PanEnvelope().~CEnvelope();
  PitchEnvelope().~CEnvelope();
  VolumeEnvelope().~CEnvelope();
}

CSample::CSample(CSample&& other) noexcept : CSample() { *this = std::move(other); }

CSample& CSample::operator=(CSample&& o) noexcept {
  if (this == &o) return *this;
  Free();
  std::memcpy(name, o.name, sizeof name);
  ready = o.ready;
  length = o.length;
  loopStart = o.loopStart;
  loopEnd = o.loopEnd;
  loopMode = o.loopMode;
  bytesPerSample = o.bytesPerSample;
  channels = o.channels;
  channelVolume = o.channelVolume;
  reserved54 = o.reserved54;
  defaultPan = o.defaultPan;
  baseNote = o.baseNote;
  rate = o.rate;
  fineTune = o.fineTune;
  pitchMode = o.pitchMode;
  defaultVolume = o.defaultVolume;
  volume = o.volume;
  releaseRate = o.releaseRate;
  VolumeEnvelope() = std::move(o.VolumeEnvelope());
  PitchEnvelope() = std::move(o.PitchEnvelope());
  PanEnvelope() = std::move(o.PanEnvelope());
  loopStartFrac = o.loopStartFrac;
  loopEndFrac = o.loopEndFrac;
  attachment = o.attachment;
  releaseMode = o.releaseMode;
  keyOffRate = o.keyOffRate;
  std::memcpy(reserved220, o.reserved220, sizeof reserved220);
  data = std::exchange(o.data, nullptr);
  std::memcpy(steps, o.steps, sizeof steps);
  std::memcpy(readerTag, o.readerTag, sizeof readerTag);
  o.ready = 0;
  return *this;
}

void CSample::Free() {
  delete[] data;
  data = nullptr;
  ready = 0;
}

int CSample::FrameBytes() const {
  if ((bytesPerSample != 1 && bytesPerSample != 2) || (channels != 1 && channels != 2)) return 0;
  return bytesPerSample * channels;
}

void CSample::NormaliseLoop() {
  if (loopMode == LoopNone) return;
  if (loopStart < 0 || loopStart >= loopEnd || loopEnd > length) loopMode = LoopNone;
}

int CSample::StorePcm(const void* src, int32_t frames, int width, int chans, int note, int sampleRate,
                      int amplification, int signedInput) {
  if (frames < 0 || !src) frames = 0;
  const size_t frameBytes = static_cast<size_t>(width) * chans;
  delete[] data;
  data = new (std::nothrow) uint8_t[(static_cast<size_t>(frames) + SampleGuardFrames) * frameBytes];
  if (!data) {
    ready = 0;  // no data must never read as playable
    return 0;
  }
  if (frames) {
    PrefaultPages(data, static_cast<size_t>(frames) * frameBytes);
    std::memcpy(data, src, static_cast<size_t>(frames) * frameBytes);
  }
  FinishPcm(frames, width, chans, note, sampleRate, amplification, signedInput);
  return 0;
}

int CSample::FillData(int32_t frames, int width, int chans, int note, int sampleRate, int amplification,
                      int signedInput, FillFunction fill, void* context) {
  delete[] data;
  data = nullptr;
  ready = 0;
  if (frames < 0 || (width != 1 && width != 2) || (chans != 1 && chans != 2) || !fill) return -1;
  const size_t frameBytes = static_cast<size_t>(width) * chans;
  // Not zeroed: fill writes every byte of the frames, the guard follows.
  data = new (std::nothrow) uint8_t[(static_cast<size_t>(frames) + SampleGuardFrames) * frameBytes];
  if (!data) return -1;
  // The file's bytes are read straight into the block: its pages faulted in
  // at one go cost less than a fault per page in the middle of the read.
  if (frames) PrefaultPages(data, static_cast<size_t>(frames) * frameBytes);
  if (frames && !fill(context, data, static_cast<size_t>(frames) * frameBytes)) {
    Free();
    return -1;
  }
  FinishPcm(frames, width, chans, note, sampleRate, amplification, signedInput);
  return 0;
}

void CSample::FinishPcm(int32_t frames, int width, int chans, int note, int sampleRate, int amplification,
                        int signedInput) {
  const size_t count = static_cast<size_t>(frames) * chans;
  const size_t frameBytes = static_cast<size_t>(width) * chans;
  const bool scale = amplification != 100 && amplification > 0;
  if (width == 1) {
    uint8_t* p = data;
    if (signedInput)
      for (size_t i = 0; i < count; ++i) p[i] ^= 0x80;
    if (scale)
      for (size_t i = 0; i < count; ++i) {
        const int v = static_cast<int8_t>(p[i] ^ 0x80) * amplification / 100;
        p[i] = static_cast<uint8_t>(std::clamp(v, -128, 127)) ^ 0x80;
      }
  } else if (!signedInput || scale) {  // signed words at 100 % are stored as they are
    for (size_t i = 0; i < count; ++i) {
      int v = ReadLeSigned16(data + 2 * i);
      if (!signedInput) v = static_cast<int16_t>(v ^ 0x8000);
      if (scale) v = std::clamp(v * amplification / 100, -32768, 32767);
      WriteLe16(data + 2 * i, static_cast<uint16_t>(v));
    }
  }

  length = frames;
  channels = static_cast<uint8_t>(chans);
  bytesPerSample = static_cast<uint8_t>(width);
  NormaliseLoop();

  // Guard frames after the end: the loop start (and the one after it) for a
  // loop the mixers wrap into; otherwise the last frame repeated; silence
  // for empty data. 16-bit ping-pong samples repeat their last frame.
  uint8_t* guard = data + static_cast<size_t>(frames) * frameBytes;
  const bool fromLoop = width == 1 ? loopMode != LoopNone : loopMode == LoopForward;
  for (int g = 0; g < SampleGuardFrames; ++g) {
    uint8_t* dst = guard + g * frameBytes;
    if (frames == 0) {
      for (size_t b = 0; b < frameBytes; ++b) dst[b] = width == 1 ? 0x80 : 0;
      continue;
    }
    int32_t from = frames - 1;
    if (fromLoop && loopStart >= 0 && loopStart < frames) from = std::min(loopStart + g, frames - 1);
    std::memcpy(dst, data + static_cast<size_t>(from) * frameBytes, frameBytes);
  }

  baseNote = static_cast<int16_t>(note);
  rate = sampleRate;
  BuildPitchTable();
  ready = 1;
}

int CSample::SetData8(const void* src, int32_t bytes, int note, int r, int amp, int signedInput) {
  return StorePcm(src, bytes, 1, 1, note, r, amp, signedInput);
}

int CSample::SetData16(const void* src, int32_t frames, int note, int r, int amp, int signedInput) {
  return StorePcm(src, frames, 2, 1, note, r, amp, signedInput);
}

int CSample::SetData8Stereo(const void* src, int32_t frames, int note, int r, int amp, int signedInput) {
  return StorePcm(src, frames, 1, 2, note, r, amp, signedInput);
}

int CSample::SetData16Stereo(const void* src, int32_t frames, int note, int r, int amp, int signedInput) {
  return StorePcm(src, frames, 2, 2, note, r, amp, signedInput);
}

int CSample::SetRawData(int slot, int32_t bytes, const void* block) {
  Free();
  ready = 1;
  attachment = slot;
  // The block is the renderer's, not frames: a renderer that plays frames
  // (the sample mixer) finds none, whatever length the sample had before.
  length = 0;
  loopStart = loopEnd = 0;
  loopMode = LoopNone;
  if (bytes > 0 && block) {
    data = new (std::nothrow) uint8_t[bytes];
    if (data) std::memcpy(data, block, bytes);
  }
  return 1;
}

void CSample::FoldFineTune() {
  // The fine tune raises the base note (lowers the pitch) by 1/8192 of a
  // semitone a unit; whole semitones move into the base note, leaving 0..8191.
  const int32_t q = fineTune >= 0 ? fineTune / 8192 : -((-int64_t(fineTune) + 8191) / 8192);
  baseNote = ClampInt16(baseNote + q);
  fineTune = static_cast<int32_t>(fineTune - int64_t(q) * 8192);
}

void CSample::BuildPitchTable() {
  const double base = static_cast<double>(rate) / SampleOutputRate * 65536.0;
  switch (pitchMode) {
    case PitchAmiga: {
      const int row = std::clamp(8 - fineTune / 85, 0, 15);
      for (int i = 0; i < 128; ++i) {
        const int n = i - baseNote + 12;
        steps[i] = TruncStep(base * 424.0 / static_cast<double>(AmigaPeriod(row, n)));
      }
      break;
    }
    case PitchFinePeriod: {
      FoldFineTune();
      for (int i = 0; i < 128; ++i) {
        const int n = i - baseNote + 12;
        // Entry 8 of a semitone's row of eight fine steps is its own pitch;
        // the fine tune raises the base note by 1024 units a step.
        const double at = 8.0 + 8.0 * FloorMod12(n) - fineTune / 1024.0;
        const int k = static_cast<int>(at);
        const double low = kFinePeriods[k], high = kFinePeriods[std::min(k + 1, 103)];
        const double period = (low + (high - low) * (at - k)) * 16.0 / std::ldexp(1.0, FloorDiv12(n));
        steps[i] = TruncStep(2.0 * base * 1712.0 / period);
      }
      break;
    }
    case PitchS3m: {
      for (int i = 0; i < 128; ++i) {
        const int n = i - baseNote + 37;
        const uint32_t scaled = static_cast<uint32_t>(kS3mPeriods[FloorMod12(n)]) * 133808u;
        const int64_t period = ShiftPeriod(scaled, FloorDiv12(n));
        steps[i] = TruncStep(base * 14317056.0 / static_cast<double>(period));
      }
      break;
    }
    default: {  // linear
      FoldFineTune();
      const double fine = fineTune / 8192.0;
      for (int i = 0; i < 128; ++i) steps[i] = TruncStep(std::exp2((i - baseNote - 12 - fine) / 12.0) * base);
      break;
    }
  }
}
