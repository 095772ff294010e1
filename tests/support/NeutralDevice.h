/*
 * Derives from ILiveDevice and overrides each listed operation with a body that ignores its
 * arguments and answers 0 or nullptr, changing no state. A test device subclasses it and overrides
 * only the calls under test, leaving every other call inert.
 */
#pragma once
// A live device without a song whose every operation does nothing and
// answers 0 (or null): a stand-in derives from it and overrides only the
// operations it uses.
#include "CSoundDevice.h"

namespace tolvtest {

class NeutralDevice : public ILiveDevice {
 public:
  // The base gets nullptr in place of a song.
  NeutralDevice() : ILiveDevice(nullptr) {}

  // Note and channel events are accepted and dropped, each answering 0.
  int32_t TrackEnd(int32_t) override { return 0; }
  int32_t KeyOn(int32_t, int32_t, int32_t) override { return 0; }
  int32_t SlideNote(int32_t, int32_t, int32_t) override { return 0; }
  int32_t KeyOff(int32_t, int32_t) override { return 0; }
  int32_t NoteCut(int32_t, int32_t) override { return 0; }
  int32_t SetPitch(int32_t, int32_t) override { return 0; }
  int32_t SetVolume(int32_t, int32_t) override { return 0; }
  int32_t SlideVolume(int32_t, int32_t) override { return 0; }
  int32_t SetPan(int32_t, int32_t) override { return 0; }
  int32_t SetVolumeLR(int32_t, int32_t, int32_t) override { return 0; }
  int32_t SetInstrument(int32_t, int32_t) override { return 0; }
  int32_t SetEffect(int32_t, int32_t, int32_t) override { return 0; }
  int32_t SetEffectParam(int32_t, int32_t, int32_t, int32_t) override { return 0; }
  int32_t AttachmentControl(int32_t, int32_t, int32_t) override { return 0; }
  // Tempo and envelope settings are not kept, so nothing can read them back.
  int32_t SetTempo(int32_t) override { return 0; }
  int32_t SetTempoBase(int32_t) override { return 0; }
  int32_t SetEnvelopeTempo(int32_t) override { return 0; }
  int32_t SetEnvelopeBase(int32_t) override { return 0; }
  // Lookups answer null for any index, so there are no samples, instruments, attachments or effect
  // plug-ins to find.
  SampleRecord* GetSample(int32_t) override { return nullptr; }
  InstrumentRecord* GetInstrument(int32_t) override { return nullptr; }
  CAttachment* GetAttachment(int32_t) override { return nullptr; }
  EffectPluginRecord* GetEffectPlugin(int32_t) override { return nullptr; }
  int32_t VoiceQueryStub(int32_t, int32_t) override { return 0; }
  int32_t GetVoiceCount(int32_t) override { return 0; }
  // No voices or channels exist, and GetVoiceCount answers 0 for every argument to match.
  VoiceRecord* GetVoice(int32_t, int32_t) override { return nullptr; }
  VoiceRecord* GetPoolVoice(int32_t) override { return nullptr; }
  ChannelRecord* GetChannel(int32_t) override { return nullptr; }
  InstrumentRecord* GetChannelInstrument(int32_t) override { return nullptr; }
  SampleRecord* GetInstrumentSample(InstrumentRecord*, int32_t) override { return nullptr; }
  SampleRecord* GetProgramSample(int32_t, int32_t) override { return nullptr; }
  // A null name, not an empty string, for every attachment.
  const char* GetAttachmentName(int32_t) override { return nullptr; }
  // Song-building calls store nothing: titles, samples and loaded files are dropped, and each call
  // answers 0.
  int32_t CreateSong(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }
  int32_t SetPolyphony(int32_t, int32_t) override { return 0; }
  int32_t SetTitle(const char*) override { return 0; }
  int32_t AddSample(int32_t, const SampleDesc*) override { return 0; }
  int32_t LoadPatch(int32_t, const char*) override { return 0; }
  int32_t LoadSample(int32_t, const char*) override { return 0; }
  int32_t LoadEffect(int32_t, const char*) override { return 0; }
  int32_t LoadAttachment(int32_t, const char*) override { return 0; }
  int32_t SetupSample(int32_t) override { return 0; }
  int32_t MapSample(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }
  // The data pointer is never read.
  int32_t SetSampleData(int32_t, int32_t, int32_t, const void*) override { return 0; }
  int32_t SetInstrumentName(int32_t, int32_t, int32_t, const char*) override { return 0; }
  int32_t SetTrack(int32_t, int32_t) override { return 0; }
  // The caller's buffer is left untouched, and null is returned instead of it.
  char* GetLoaderFilter(char*, int32_t) override { return nullptr; }
  char* GetLoaderExtensions(char*, int32_t) override { return nullptr; }
  int32_t GetLoaderFormat(int32_t) override { return 0; }
  // The info record is not filled in, and the probe answers 0.
  int32_t ProbeFile(const uint8_t*, LoaderFileInfo*) override { return 0; }
  int32_t SetAmplify(double) override { return 0; }

  // Speed is not stored, so GetSpeed answers 0 even after SetSpeed.
  int32_t SetSpeed(int32_t) override { return 0; }
  int32_t GetSpeed() override { return 0; }
  int32_t GetEffectParam(int32_t, int32_t, int32_t) override { return 0; }
  int32_t SuspendChannels(int32_t) override { return 0; }
  // Channel and voice setters answer null rather than any record.
  ChannelRecord* SetChannelWait(int32_t, int32_t) override { return nullptr; }
  ChannelRecord* SetChannelStream(int32_t, intptr_t) override { return nullptr; }
  ChannelRecord* SetChannelPeak(int32_t, int32_t) override { return nullptr; }
  VoiceRecord* SetVoiceVolume(int32_t, int32_t, int32_t) override { return nullptr; }
  VoiceRecord* SetVoicePitch(int32_t, int32_t, int32_t) override { return nullptr; }
  VoiceRecord* SetVoicePan(int32_t, int32_t, int32_t) override { return nullptr; }
  int32_t SetVoiceFrequency(int32_t, int32_t, int32_t) override { return 0; }
};

}  // namespace tolvtest
