#pragma once
// The engine's song (include/SongRecord.h): creating and resetting its
// arrays, the accessors, the instrument libraries, the tempo and envelope
// clocks and the block renderer (Render), song control, and the link to
// the active streaming loader.
#include <cstdint>

#include "SongRecord.h"
#include "engine/devices/LiveDevice.h"
#include "engine/devices/RecordDevice.h"
#include "engine/effects/EffectPlugin.h"
#include "engine/effects/EffectSlot.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "engine/sequencer/WaveTable.h"
#include "engine/song/SongServices.h"
#include "engine/song/Track.h"

struct SongLoadReport;

class CSong final : public SongRecord {
 public:
  // A song given no services has the standalone ones (SongServices::Standalone).
  CSong();
  // services outlive the song; its master effect is loaded through them at
  // once.
  explicit CSong(const SongServices& services);
  ~CSong();
  CSong(const CSong&) = delete;
  CSong& operator=(const CSong&) = delete;

  int LoadMasterEffect(const char* name, int second = 0) override;
  // As LoadMasterEffect, for a library the user chose: opened at its path.
  int LoadMasterEffectFile(const char* path);

  int Create(int samples, int instruments, int voices, int channels, int tracks, int sixth = 0);
  void Reset();
  void Render(int32_t* out, int frames);
  // The last step of a render for a 16-bit output: Render into mix (room
  // for 2 x frames 32-bit samples), then the block clipped to 16 bits at
  // pcm, which may be mix itself (the samples land in place, ahead of their
  // source). With toPassEnd only the frames up to where the first pass
  // ended in this block are clipped. Returns the frames clipped.
  int RenderClipped(int32_t* mix, int16_t* pcm, int frames, bool toPassEnd = false);

  // The element, or null for an index outside the array (GetChannel: -1 and
  // -2 name the conductor).
  CChannel* GetChannel(int i);
  CVoice* GetPoolVoice(int i);
  CSample* GetSample(int i);
  CEffectPlugin* GetEffectPlugin(int i);
  CWaveTable* GetWaveTable(int i);
  CAttachment* GetAttachment(int i);
  CTrack* GetTrack(int i);
  int FindFreeVoice();

  // The record's arrays and embedded records as the engine's objects (the
  // song makes every one of them).
  CSample* Samples() const { return static_cast<CSample*>(samples); }
  CInstrument* Instruments() const { return static_cast<CInstrument*>(instruments); }
  CVoice* Voices() const { return static_cast<CVoice*>(voices); }
  CChannel* Channels() const { return static_cast<CChannel*>(channels); }
  CEffectPlugin* Effects() const { return static_cast<CEffectPlugin*>(effects); }
  CWaveTable* WaveTables() const { return static_cast<CWaveTable*>(waveTables); }
  CTrack* Tracks() const { return static_cast<CTrack*>(tracks); }
  CVoice* SpareVoice() const { return static_cast<CVoice*>(spareVoice); }
  CChannel& Conductor() { return static_cast<CChannel&>(conductor); }
  CChannel& AuxChannel() { return static_cast<CChannel&>(auxChannel); }
  CEffectSlot& MasterSlot() { return static_cast<CEffectSlot&>(masterSlot); }
  CEffectPlugin& MasterEffect() { return static_cast<CEffectPlugin&>(masterEffect); }
  CLiveDevice* LiveDevice() const { return static_cast<CLiveDevice*>(liveDevice); }
  CRecordDevice* RecordDevice() const { return static_cast<CRecordDevice*>(recordDevice); }

  CInstrument* GetInstrument(int program, int bank, int library);
  CInstrument* FindInstrument(int program, int bank, int library);
  int LookupInstrument(int program, int bank, int library);
  int AllocInstrument(int program, int bank, int library);
  // The program names no instrument any more: a failed load undoes the
  // binding AllocInstrument made.
  void UnbindInstrument(int program, int bank, int library);
  int AllocSample();

  void SetSpeed(int value);
  void SetTempo(int value);
  void SetTempoBase(int value);
  void SetEnvelopeTempo(int value);
  void SetEnvelopeBase(int value);
  void SetMasterVolume(int v);
  void SetMasterExpression(int v);
  // What the song reaches above the engine; its loader registry
  // (engine/song/SongLoaders.h) is Services().loaders.
  const SongServices& Services() const { return *services; }
  // Other services from now on (given outlives the song): a registry that
  // opens a song whose services do not name it gives it its own.
  void SetServices(const SongServices& given) { services = &given; }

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
  // What the load that fills the song right now goes on without
  // (engine/song/SongLoadReport.h); null outside such a load, or for a song
  // loaded without a registry.
  SongLoadReport* LoadReport() const;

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

 private:
  void RecomputeTick();
  void RecomputeEnvelopeTick();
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

static_assert(sizeof(CSong) == sizeof(SongRecord));

// The song a channel, voice or instrument record belongs to: every song
// record is a CSong.
inline CSong* CChannel::Song() const { return static_cast<CSong*>(song); }
inline CSong* CVoice::Song() const { return static_cast<CSong*>(song); }
inline CSong* CInstrument::Song() const { return static_cast<CSong*>(song); }
