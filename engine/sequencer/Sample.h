#pragma once
// The engine's samples (include/SampleRecord.h): storing PCM data with its
// guard frames, reading RIFF WAVE files, the per-key step table. The sample
// owns its data and its three envelopes, which it makes engine envelopes in
// place.
#include <cstddef>
#include <cstdint>

#include "SampleRecord.h"
#include "engine/sequencer/Envelope.h"

class CSample final : public SampleRecord {
 public:
  CSample();
  ~CSample();
  CSample(const CSample&) = delete;
  CSample& operator=(const CSample&) = delete;
  CSample(CSample&& other) noexcept;
  CSample& operator=(CSample&& other) noexcept;

  CEnvelope& VolumeEnvelope() { return static_cast<CEnvelope&>(volumeEnvelope); }
  CEnvelope& PitchEnvelope() { return static_cast<CEnvelope&>(pitchEnvelope); }
  CEnvelope& PanEnvelope() { return static_cast<CEnvelope&>(panEnvelope); }
  const CEnvelope& VolumeEnvelope() const { return static_cast<const CEnvelope&>(volumeEnvelope); }
  const CEnvelope& PitchEnvelope() const { return static_cast<const CEnvelope&>(pitchEnvelope); }
  const CEnvelope& PanEnvelope() const { return static_cast<const CEnvelope&>(panEnvelope); }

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

static_assert(sizeof(CSample) == sizeof(SampleRecord));

// Stands in for the sound of placeholder instruments (ready, NullMixer slot).
extern CSample PlaceholderSample;

// ln(b) / ln(a), for the instrument-patch reader.
double LogRatio(double a, double b);
