#pragma once
// One song with all of its synthesizer state, as plug-ins read it: samples,
// instruments and libraries, the voice pool, the channels with the
// conductor, the recorded tracks, effect plug-ins and attachments, the
// tempo and envelope clocks and the two sound devices.
//
// The record layout is read by separately built plug-ins: field order and
// integer widths are fixed (3808 bytes with 4-byte references); references
// are native pointers here. The record starts with the table of its one
// virtual operation.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ChannelRecord.h"
#include "EffectPluginRecord.h"
#include "EffectSlotRecord.h"
#include "InstrumentLibrary.h"
#include "TrackRecord.h"

struct WaveTableRecord;
struct SampleRecord;
struct InstrumentRecord;
class ILiveDevice;
class IRecordDevice;
// The program's own objects, opaque here: MIDI output, voice-renderer
// slots and the services the song reaches above the engine (its loader
// registry among them).
class CMidiOut;
class CAttachment;
struct SongServices;

struct SongRecord {
  static constexpr int OutputRate = 44100;
  static constexpr int BytesPerFrame = 8;  // 32-bit stereo mix
  static constexpr int EffectCount = 32;
  static constexpr int AttachmentCount = 8;
  static constexpr int WaveTableCount = 8;
  static constexpr int LibraryCount = 8;

  // The one virtual operation: loads the named effect library as the master
  // effect (a null name unloads it).
  virtual int LoadMasterEffect(const char* name, int second = 0) = 0;

  int32_t reserved0[9] = {};
  char title[64] = {};
  char workingDirectory[260] = {};
  int32_t midiMode = 0;
  CMidiOut* midiOut = nullptr;
  int32_t songLength = 0;
  int32_t masterVolume = 255;
  int32_t masterExpression = 255;
  int32_t reserved1[16] = {};
  int32_t samplesPerTick = 0;
  int32_t tempo = 220;
  int32_t tempoBase = 480;
  int32_t samplesPerEnvelopeTick = 0;
  int32_t envelopeTempo = 220;
  int32_t envelopeBase = 480;
  int32_t waveTableCount = 0;
  WaveTableRecord* waveTables = nullptr;
  EffectSlotRecord masterSlot;
  EffectPluginRecord masterEffect;
  int32_t sampleCount = 0;
  SampleRecord* samples = nullptr;
  int32_t instrumentCount = 0;
  InstrumentRecord* instruments = nullptr;
  int32_t voiceCount = 0;
  int32_t reserved2 = 0;
  VoiceRecord* voices = nullptr;
  int32_t channelCount = 0;
  ChannelRecord* channels = nullptr;
  ChannelRecord conductor;
  ChannelRecord auxChannel;
  int32_t effectCount = 0;
  EffectPluginRecord* effects = nullptr;
  int32_t trackCount = 0;
  TrackRecord* tracks = nullptr;
  int32_t attachmentCount = 0;
  CAttachment* attachments = nullptr;
  int32_t waveMix = 0;
  int32_t playState = 0;
  int32_t samplesRendered = 0;
  // samplesRendered when the song last started from its beginning
  // (Rewind(0)); 0 after Reset.
  int32_t samplesAtStart = 0;
  VoiceRecord* spareVoice = nullptr;
  int32_t transpose = 0;  // written from two threads (SharedWords.h)
  int32_t reserved4 = 0;
  // 1 while a block is rendered, the song is reset, or a live-device call
  // from the window changes its channels; taken by compare-exchange 0 -> 1
  // (base/BusyHold.h).
  std::atomic<int32_t> busy{0};
  int32_t reserved5[64] = {};
  // Frames of the last Render that came before the conductor's play state
  // changed (its first pass ended, or the song did), all of them when it did
  // not change: where in the block a song's pass ends.
  int32_t passFrames = 0;
  int32_t reserved7 = 0;
  double amplify = 0.0;
  const SongServices* services = nullptr;  // given by the song's maker, outlives it
  ILiveDevice* liveDevice = nullptr;
  IRecordDevice* recordDevice = nullptr;
  int32_t libraryCount = 0;
  InstrumentLibrary* libraries = nullptr;
  int32_t fadeOn = 0;
  int32_t fadeCountdown = 0;
  int32_t fadeStep = 0;
  int32_t reserved8 = 0;
  int32_t amplifySet = 0;
  int32_t speed = 256;
  int32_t channelsSuspended = 0;

 protected:
  SongRecord() = default;
  ~SongRecord() = default;
  SongRecord(const SongRecord&) = delete;
  SongRecord& operator=(const SongRecord&) = delete;
};

static_assert(sizeof(std::atomic<int32_t>) == 4, "busy is one 32-bit word");

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SongRecord) == 3808 && offsetof(SongRecord, conductor) == 1368 &&
              offsetof(SongRecord, busy) == 3484 && offsetof(SongRecord, recordDevice) == 3768);
#else
static_assert(sizeof(SongRecord) == 4640);
static_assert(offsetof(SongRecord, title) == 44 && offsetof(SongRecord, midiOut) == 376 &&
              offsetof(SongRecord, samplesPerTick) == 460 && offsetof(SongRecord, waveTables) == 488 &&
              offsetof(SongRecord, masterSlot) == 496 && offsetof(SongRecord, masterEffect) == 544 &&
              offsetof(SongRecord, samples) == 1448 && offsetof(SongRecord, voices) == 1480 &&
              offsetof(SongRecord, channels) == 1496 && offsetof(SongRecord, conductor) == 1504 &&
              offsetof(SongRecord, auxChannel) == 2856 && offsetof(SongRecord, effects) == 4216 &&
              offsetof(SongRecord, tracks) == 4232 && offsetof(SongRecord, attachments) == 4248 &&
              offsetof(SongRecord, playState) == 4260 && offsetof(SongRecord, spareVoice) == 4272 &&
              offsetof(SongRecord, busy) == 4288 && offsetof(SongRecord, amplify) == 4560 &&
              offsetof(SongRecord, liveDevice) == 4576 && offsetof(SongRecord, recordDevice) == 4584 &&
              offsetof(SongRecord, libraries) == 4600 && offsetof(SongRecord, fadeOn) == 4608 &&
              offsetof(SongRecord, channelsSuspended) == 4632);
#endif
#pragma GCC diagnostic pop
