#pragma once
// One PCM sample of a song as plug-ins read it: data (8-bit unsigned or
// 16-bit signed, mono or interleaved stereo, followed by guard frames), loop,
// volume, pan, three envelopes and the per-key step table. The song status
// viewer reads this record directly, so its layout is fixed (856 bytes on the
// 32-bit design).
#include <cstddef>
#include <cstdint>

#include "EnvelopeRecord.h"

enum : int16_t { LoopNone = 0, LoopForward = 1, LoopPingPong = 2 };
enum : int16_t { PitchLinear = 0, PitchAmiga = 1, PitchFinePeriod = 2, PitchS3m = 3 };

constexpr int SampleOutputRate = 44100;   // the step table's output rate
constexpr int SampleGuardFrames = 2;      // interpolation may read past the loop end
constexpr uint8_t SampleFreeSlot = 0xFF;  // bytesPerSample of an unused array slot
constexpr int16_t SampleNoPan = -32768;
constexpr int32_t SampleDefaultReleaseRate = 6553;

// How a note on the sample ends after a key off or a release.
enum : int32_t {
  // The fade by releaseRate starts once the volume envelope has ended (at
  // once without one); a release drops the envelope's segments.
  SampleReleaseAfterEnvelope = 0,
  // A tracker's note fade: a release fades the note by releaseRate per tick
  // while its envelopes go on; a key off leaves the sustain segments and
  // fades at once when the volume envelope would loop for ever; at its end
  // the envelope holds its last level while the fade goes on.
  SampleReleaseFade = 1,
  // A patch's hardware envelope: a key off before the hold ends the volume
  // envelope at the level reached and fades from there by keyOffRate; at or
  // past the hold the envelope's release stages run as usual.
  SampleReleaseFromLevel = 2,
};

struct SampleRecord {
  char name[32] = {};
  int32_t ready = 0;
  int32_t length = 0;  // frames
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  int16_t loopMode = LoopNone;
  uint8_t bytesPerSample = SampleFreeSlot;
  uint8_t channels = 1;
  int16_t channelVolume = -1;
  int16_t reserved54 = 0;
  int16_t defaultPan = SampleNoPan;
  int16_t baseNote = 0;
  int32_t rate = 0;
  int32_t fineTune = 0;  // modes 0, 2: raises baseNote by 1/8192 semitone a unit; mode 1: -85 x MOD's
  int16_t pitchMode = PitchLinear;
  int16_t defaultVolume = -1;
  int32_t volume = 255;
  int32_t releaseRate = SampleDefaultReleaseRate;
  EnvelopeRecord volumeEnvelope;
  EnvelopeRecord pitchEnvelope;
  EnvelopeRecord panEnvelope;
  uint32_t loopStartFrac = 0;
  uint32_t loopEndFrac = 0;
  int32_t attachment = 0;  // song attachment slot, 0 = WaveMixer
  int32_t releaseMode = SampleReleaseAfterEnvelope;
  int32_t keyOffRate = 0;  // SampleReleaseFromLevel: fade drop per envelope tick
  uint8_t reserved220[108] = {};
  uint8_t* data = nullptr;  // PCM frames + guard, or a renderer's raw block
  int32_t steps[128] = {};  // 16.16 step per output frame for each key
  int32_t readerTag[3] = {-1, -1, -1};
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SampleRecord) == 856);
#else
static_assert(sizeof(SampleRecord) == 912);
static_assert(offsetof(SampleRecord, volumeEnvelope) == 80 && offsetof(SampleRecord, pitchEnvelope) == 136 &&
              offsetof(SampleRecord, panEnvelope) == 192 && offsetof(SampleRecord, loopStartFrac) == 248 &&
              offsetof(SampleRecord, attachment) == 256 && offsetof(SampleRecord, releaseMode) == 260 &&
              offsetof(SampleRecord, keyOffRate) == 264 && offsetof(SampleRecord, data) == 376 &&
              offsetof(SampleRecord, steps) == 384 && offsetof(SampleRecord, readerTag) == 896);
#endif
static_assert(offsetof(SampleRecord, ready) == 32 && offsetof(SampleRecord, loopMode) == 48 &&
              offsetof(SampleRecord, bytesPerSample) == 50 && offsetof(SampleRecord, channelVolume) == 52 &&
              offsetof(SampleRecord, defaultPan) == 56 && offsetof(SampleRecord, rate) == 60 &&
              offsetof(SampleRecord, pitchMode) == 68 && offsetof(SampleRecord, defaultVolume) == 70 &&
              offsetof(SampleRecord, releaseRate) == 76);
