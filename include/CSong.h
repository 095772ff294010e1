#pragma once
// One song with all of its synthesizer state: samples, instruments and
// libraries, the voice pool, the channels with the conductor, the recorded
// tracks, effect plug-ins and attachments, the tempo and envelope clocks and
// the two sound devices. Rendered one block at a time by Render.
//
// The record layout is read by separately built plug-ins: field order and
// integer widths are fixed (3808 bytes with 4-byte references); references
// are native pointers here.
#include <atomic>
#include <cstdint>

#include "CChannel.h"
#include "CEffectPlugin.h"
#include "CEffectSlot.h"
#include "InstrumentLibrary.h"
#include "TrackRecord.h"

class CMidiOut;
class CWaveTable;
class CSample;
class CInstrument;
class CAttachment;   // engine/mix/Attachment.h
class ISongLoaders;  // engine/song/SongLoaders.h, implemented by the loader registry
class CLiveDevice;
class CRecordDevice;

class CSong final {
 public:
  static constexpr int OutputRate = 44100;
  static constexpr int BytesPerFrame = 8;  // 32-bit stereo mix
  static constexpr int EffectCount = 32;
  static constexpr int AttachmentCount = 8;
  static constexpr int WaveTableCount = 8;
  static constexpr int LibraryCount = 8;

  CSong();
  ~CSong();
  CSong(const CSong&) = delete;
  CSong& operator=(const CSong&) = delete;

  // The class's one virtual operation: loads the named effect library as the
  // master effect (a null name unloads it).
  virtual int LoadMasterEffect(const char* name, int second = 0);

  int Create(int samples, int instruments, int voices, int channels, int tracks, int sixth = 0);
  void Reset();
  void Render(int32_t* out, int frames);

  CChannel* GetChannel(int i);
  CVoice* GetPoolVoice(int i);
  CSample* GetSample(int i);
  CEffectPlugin* GetEffectPlugin(int i);
  CWaveTable* GetWaveTable(int i);
  CAttachment* GetAttachment(int i);
  TrackRecord* GetTrack(int i);
  int FindFreeVoice();

  CInstrument* GetInstrument(int program, int bank, int library);
  CInstrument* FindInstrument(int program, int bank, int library);
  int LookupInstrument(int program, int bank, int library);
  int AllocInstrument(int program, int bank, int library);
  int AllocSample();

  void SetSpeed(int value);
  void SetTempo(int value);
  void SetTempoBase(int value);
  void SetEnvelopeTempo(int value);
  void SetEnvelopeBase(int value);
  void SetMasterVolume(int v);
  void SetMasterExpression(int v);
  void SetLoaderList(ISongLoaders* list) { loaderList = list; }

  // Song control
  int Rewind(int stop);
  void ResetChannels();
  int SetTrack(int channel, int track);
  int SetFadeOut(int on, int stepMs, int third = 0);
  void FadeStep();
  void SetAmplify(double value);
  int LoadEffect(int i, const char* path);
  int LoadAttachment(int i, const char* path);
  void WaitIdle(int ms);
  int SendLoaderMessage(int message, intptr_t a, intptr_t b);

  // Where Render takes wave-in capture from: gives a pointer to 16-bit
  // stereo samples and the number of bytes there (at most `bytes`), or 0.
  using CaptureFn = int (*)(const int16_t** samples, int bytes);
  static CaptureFn captureSource;

  // Frames per tick for a speed, tempo base and tempo: at least 1, at most
  // INT32_MAX.
  static int32_t TickLength(int32_t speed, int32_t base, int32_t tempo);

  // The song's own position in frames, the title panel's play time: what
  // the conductor has counted since the song last started from its
  // beginning (it stands once the song ends or is stopped), or, while that
  // is 0 (a song a streaming loader plays, which the conductor does not
  // count), the frames rendered since then.
  int64_t PlayedSinceStart() const {
    const int64_t counted = int64_t(conductor.samplesPlayed) - samplesAtStart;
    return counted != 0 ? counted : int64_t(samplesRendered) - samplesAtStart;
  }

  // --- record (layout fixed) ---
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
  CWaveTable* waveTables = nullptr;
  CEffectSlot masterSlot;
  CEffectPlugin masterEffect;
  int32_t sampleCount = 0;
  CSample* samples = nullptr;
  int32_t instrumentCount = 0;
  CInstrument* instruments = nullptr;
  int32_t voiceCount = 0;
  int32_t reserved2 = 0;
  CVoice* voices = nullptr;
  int32_t channelCount = 0;
  CChannel* channels = nullptr;
  CChannel conductor;
  CChannel auxChannel;
  int32_t effectCount = 0;
  CEffectPlugin* effects = nullptr;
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
  CVoice* spareVoice = nullptr;
  int32_t transpose = 0;
  int32_t reserved4 = 0;
  std::atomic<int32_t> busy{0};
  int32_t reserved5[64] = {};
  // Frames of the last Render that came before the conductor's play state
  // changed (its first pass ended, or the song did), all of them when it did
  // not change: where in the block a song's pass ends.
  int32_t passFrames = 0;
  int32_t reserved7 = 0;
  double amplify = 0.0;
  ISongLoaders* loaderList = nullptr;
  CLiveDevice* liveDevice = nullptr;
  CRecordDevice* recordDevice = nullptr;
  int32_t libraryCount = 0;
  InstrumentLibrary* libraries = nullptr;
  int32_t fadeOn = 0;
  int32_t fadeCountdown = 0;
  int32_t fadeStep = 0;
  int32_t reserved8 = 0;
  int32_t amplifySet = 0;
  int32_t speed = 256;
  int32_t channelsSuspended = 0;

 private:
  void RecomputeTick();
  void RecomputeEnvelopeTick();
  void FreeArrays();
  void MakeLibraries();
  void GrowInstruments();
  // The active streaming loader, when the loader list has one serving this
  // song (SongLoaderLink.cpp).
  bool HasStreamingLoader();
  int LoaderRender(int frames);
  int LoaderPlayState();
  void LoaderClose();
  int LoaderSend(int message, intptr_t a, intptr_t b);
};

static_assert(sizeof(std::atomic<int32_t>) == 4, "busy is one 32-bit word");

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CSong) == 3808 && offsetof(CSong, conductor) == 1368 && offsetof(CSong, busy) == 3484 &&
              offsetof(CSong, recordDevice) == 3768);
static_assert(sizeof(TrackRecord) == 48 && sizeof(InstrumentLibrary) == 40);
#else
static_assert(sizeof(CSong) == 4640);
static_assert(offsetof(CSong, title) == 44 && offsetof(CSong, midiOut) == 376 &&
              offsetof(CSong, samplesPerTick) == 460 && offsetof(CSong, waveTables) == 488 &&
              offsetof(CSong, masterSlot) == 496 && offsetof(CSong, masterEffect) == 544 &&
              offsetof(CSong, samples) == 1448 && offsetof(CSong, voices) == 1480 &&
              offsetof(CSong, channels) == 1496 && offsetof(CSong, conductor) == 1504 &&
              offsetof(CSong, auxChannel) == 2856 && offsetof(CSong, effects) == 4216 &&
              offsetof(CSong, tracks) == 4232 && offsetof(CSong, attachments) == 4248 &&
              offsetof(CSong, playState) == 4260 && offsetof(CSong, spareVoice) == 4272 &&
              offsetof(CSong, busy) == 4288 && offsetof(CSong, amplify) == 4560 &&
              offsetof(CSong, liveDevice) == 4576 && offsetof(CSong, recordDevice) == 4584 &&
              offsetof(CSong, libraries) == 4600 && offsetof(CSong, fadeOn) == 4608 &&
              offsetof(CSong, channelsSuspended) == 4632);
static_assert(sizeof(TrackRecord) == 64 && offsetof(TrackRecord, data) == 40 &&
              sizeof(InstrumentLibrary) == 48);
#endif
#pragma GCC diagnostic pop
