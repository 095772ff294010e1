#pragma once
// The operations both sound devices share (slots 0..48), written once with
// the live behaviour over the device's own interface: CLiveDevice and
// CRecordDevice derive from CSharedDevice<ILiveDevice> and
// CSharedDevice<IRecordDevice>, and the record device replaces 0..8, 10..17
// and 32 (9 goes through its 6 and 8).
// The code is in SharedDevice.cpp, made there for the two interfaces.
#include <cstdint>

#include "CSoundDevice.h"

class CSong;

template <typename Interface>
class CSharedDevice : public Interface {
 public:
  // What each operation does: include/CSoundDevice.h, at its slot.
  // Slots 0..17: per-channel and tempo operations.
  int32_t TrackEnd(int32_t ch) override;
  int32_t KeyOn(int32_t ch, int32_t note, int32_t volume) override;
  int32_t SlideNote(int32_t ch, int32_t note, int32_t from) override;
  int32_t KeyOff(int32_t ch, int32_t note) override;
  int32_t NoteCut(int32_t ch, int32_t note) override;
  int32_t SetPitch(int32_t ch, int32_t pitch) override;
  int32_t SetVolume(int32_t ch, int32_t volume) override;
  int32_t SlideVolume(int32_t ch, int32_t delta) override;
  int32_t SetPan(int32_t ch, int32_t pan) override;
  int32_t SetVolumeLR(int32_t ch, int32_t left, int32_t right) override;
  int32_t SetInstrument(int32_t ch, int32_t program) override;
  int32_t SetEffect(int32_t ch, int32_t effectSlot, int32_t effectPlugin) override;
  int32_t SetEffectParam(int32_t ch, int32_t effectSlot, int32_t param, int32_t value) override;
  int32_t AttachmentControl(int32_t ch, int32_t control, int32_t value) override;
  int32_t SetTempo(int32_t tempo) override;
  int32_t SetTempoBase(int32_t base) override;
  int32_t SetEnvelopeTempo(int32_t value) override;
  int32_t SetEnvelopeBase(int32_t value) override;
  // Slots 18..30: the song's objects.
  SampleRecord* GetSample(int32_t i) override;
  InstrumentRecord* GetInstrument(int32_t program) override;
  CAttachment* GetAttachment(int32_t i) override;
  EffectPluginRecord* GetEffectPlugin(int32_t i) override;
  int32_t VoiceQueryStub(int32_t ch, int32_t i) override;
  int32_t GetVoiceCount(int32_t ch) override;
  VoiceRecord* GetVoice(int32_t ch, int32_t i) override;
  VoiceRecord* GetPoolVoice(int32_t i) override;
  ChannelRecord* GetChannel(int32_t ch) override;
  InstrumentRecord* GetChannelInstrument(int32_t ch) override;
  SampleRecord* GetInstrumentSample(InstrumentRecord* instrument, int32_t key) override;
  SampleRecord* GetProgramSample(int32_t program, int32_t key) override;
  const char* GetAttachmentName(int32_t i) override;
  // Slots 31..43: building the song.
  int32_t CreateSong(int32_t samples, int32_t instruments, int32_t voices, int32_t channels, int32_t tracks,
                     int32_t reserved) override;
  int32_t SetPolyphony(int32_t ch, int32_t n) override;
  int32_t SetTitle(const char* text) override;
  int32_t AddSample(int32_t program, const SampleDesc* desc) override;
  int32_t LoadPatch(int32_t program, const char* path) override;
  int32_t LoadSample(int32_t i, const char* path) override;
  int32_t LoadEffect(int32_t i, const char* path) override;
  int32_t LoadAttachment(int32_t i, const char* path) override;
  int32_t SetupSample(int32_t i) override;
  int32_t MapSample(int32_t sample, int32_t program, int32_t bank, int32_t library, int32_t key,
                    int32_t playKey) override;
  int32_t SetSampleData(int32_t sample, int32_t attachment, int32_t bytes, const void* data) override;
  int32_t SetInstrumentName(int32_t program, int32_t bank, int32_t library, const char* name) override;
  int32_t SetTrack(int32_t ch, int32_t track) override;
  // Slots 44..48: the registered loaders and the amplification.
  char* GetLoaderFilter(char* buffer, int32_t size) override;
  char* GetLoaderExtensions(char* out, int32_t i) override;
  int32_t GetLoaderFormat(int32_t i) override;
  int32_t ProbeFile(const uint8_t* header, LoaderFileInfo* info) override;
  int32_t SetAmplify(double amplify) override;

 protected:
  explicit CSharedDevice(CSong* owner);
  ~CSharedDevice() = default;

  CSong* Song() const;
  // v within [lo, hi]: the devices' arguments are clamped, never refused.
  static int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }
};

extern template class CSharedDevice<ILiveDevice>;
extern template class CSharedDevice<IRecordDevice>;
