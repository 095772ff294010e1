#pragma once
// One PCM sample of a song: data (8-bit unsigned or 16-bit signed, mono or
// interleaved stereo, followed by guard frames), loop, volume, pan, three
// envelopes and the per-key step table. The song status viewer reads this
// record directly, so its layout is fixed (856 bytes on the 32-bit design).
#include <cstddef>
#include <cstdint>

#include "CEnvelope.h"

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

class CSample {
 public:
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
  CEnvelope volumeEnvelope;
  CEnvelope pitchEnvelope;
  CEnvelope panEnvelope;
  uint32_t loopStartFrac = 0;
  uint32_t loopEndFrac = 0;
  int32_t attachment = 0;  // song attachment slot, 0 = WaveMixer
  int32_t releaseMode = SampleReleaseAfterEnvelope;
  int32_t keyOffRate = 0;  // SampleReleaseFromLevel: fade drop per envelope tick
  uint8_t reserved220[108] = {};
  uint8_t* data = nullptr;  // own copy: PCM frames + guard, or a raw block
  int32_t steps[128] = {};  // 16.16 step per output frame for each key
  int32_t readerTag[3] = {-1, -1, -1};

  CSample() = default;
  ~CSample();
  CSample(const CSample&) = delete;
  CSample& operator=(const CSample&) = delete;
  CSample(CSample&& other) noexcept;
  CSample& operator=(CSample&& other) noexcept;

  // Mono setters; signedInput says whether src holds signed (1) or offset
  // (0) samples; amplification in percent. 0.
  int SetData8(const void* src, int32_t bytes, int baseNote, int rate, int amplification, int signedInput);
  int SetData16(const void* src, int32_t frames, int baseNote, int rate, int amplification, int signedInput);
  // Interleaved stereo; frames counts stereo frames. 0.
  int SetData8Stereo(const void* src, int32_t frames, int baseNote, int rate, int amplification,
                     int signedInput);
  int SetData16Stereo(const void* src, int32_t frames, int baseNote, int rate, int amplification,
                      int signedInput);
  // The setters' work for a reader that writes the raw frames itself,
  // straight from a file with no copy in between: fill(context, block,
  // bytes) writes frames x width x channels bytes, as the setters' src would
  // hold them, into the sample's new block. 0; -1 when the block cannot be
  // had or fill answers false (the sample then has no data).
  using FillFunction = bool (*)(void* context, uint8_t* block, size_t bytes);
  int FillData(int32_t frames, int width, int channels, int baseNote, int rate, int amplification,
               int signedInput, FillFunction fill, void* context);
  // Opaque parameter block for a voice renderer; the sample keeps no
  // frames (length 0, no loop). 1.
  int SetRawData(int attachment, int32_t bytes, const void* block);
  // The per-key steps from rate, baseNote, fineTune and pitchMode. Modes 0
  // and 2 first fold whole semitones of the fine tune into the base note.
  void BuildPitchTable();
  // RIFF WAVE: PCM 8/16-bit mono/stereo, or IMA ADPCM, MS ADPCM, A-law and
  // mu-law decoded to 16-bit mono at 1/32 level. 0 success, 1 failure.
  int LoadWave(const char* path);
  // The same for a file already in memory (name left as it is).
  int LoadWaveMemory(const uint8_t* file, size_t size);
  // Releases the data only; the slot stays taken.
  void Free();
  // Loop fields must satisfy 0 <= start < end <= length, else the sample
  // plays once. The data setters call it; callers that set loops later too.
  void NormaliseLoop();

  // Bytes of one frame (bytesPerSample x channels), 0 for no PCM format.
  int FrameBytes() const;

 private:
  void FoldFineTune();
  int StorePcm(const void* src, int32_t frames, int width, int chans, int baseNote, int rate,
               int amplification, int signedInput);
  // The block filled: converts it in place, writes the guard frames and
  // the pitch table.
  void FinishPcm(int32_t frames, int width, int chans, int baseNote, int rate, int amplification,
                 int signedInput);
};

// Stands in for the sound of placeholder instruments (ready, NullMixer slot).
extern CSample PlaceholderSample;

// ln(b) / ln(a), for the instrument-patch reader.
double LogRatio(double a, double b);

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CSample) == 856);
#else
static_assert(sizeof(CSample) == 912);
static_assert(offsetof(CSample, volumeEnvelope) == 80 && offsetof(CSample, pitchEnvelope) == 136 &&
              offsetof(CSample, panEnvelope) == 192 && offsetof(CSample, loopStartFrac) == 248 &&
              offsetof(CSample, attachment) == 256 && offsetof(CSample, releaseMode) == 260 &&
              offsetof(CSample, keyOffRate) == 264 && offsetof(CSample, data) == 376 &&
              offsetof(CSample, steps) == 384 && offsetof(CSample, readerTag) == 896);
#endif
static_assert(offsetof(CSample, ready) == 32 && offsetof(CSample, loopMode) == 48 &&
              offsetof(CSample, bytesPerSample) == 50 && offsetof(CSample, channelVolume) == 52 &&
              offsetof(CSample, defaultPan) == 56 && offsetof(CSample, rate) == 60 &&
              offsetof(CSample, pitchMode) == 68 && offsetof(CSample, defaultVolume) == 70 &&
              offsetof(CSample, releaseRate) == 76);
