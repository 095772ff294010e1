#pragma once
// A record device for loader tests: it logs every call made on it as a
// text such as "KeyOn(1,48,-1)" and hands the call on to a real record
// device, so that the song is built as well. A loader core given this
// device calls it exactly as it calls the song's own.
//
//   RecordingDevice rec(song.recordDevice);
//   CompileSomething(&rec, ...);
//   EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"CreateSong(1,1,8,8,9,0)", ...}));
//
// Arguments are written as decimal numbers, texts as written (null as
// "null"), SetSampleData's block as its 32-bit words in braces, SampleDesc
// as its bits/channels/length, SetAmplify's value with %g.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CSoundDevice.h"

namespace tolvtest {

class RecordingDevice final : public IRecordDevice {
 public:
  // target is the device every call reaches.
  explicit RecordingDevice(IRecordDevice* target);

  // Every call so far, in order; Clear forgets them.
  const std::vector<std::string>& Calls() const { return calls; }
  void Clear() { calls.clear(); }
  // The calls whose operation name is one of names.
  std::vector<std::string> Only(const std::vector<std::string>& names) const;
  // The calls from the first one equal to `from` (exclusive) on.
  std::vector<std::string> After(const std::string& from) const;
  // How many calls the slot's operation received.
  int Count(int slot) const;
  // From now on the slot answers `answer` without reaching the target.
  void Refuse(int slot, intptr_t answer) { refused[slot] = answer; }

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
  char* GetLoaderFilter(char* buffer, int32_t size) override;
  char* GetLoaderExtensions(char* out, int32_t i) override;
  int32_t GetLoaderFormat(int32_t i) override;
  int32_t ProbeFile(const uint8_t* header, LoaderFileInfo* info) override;
  int32_t SetAmplify(double amplify) override;

  int32_t Wait(int32_t track, int32_t ticks) override;
  int32_t LoopStart(int32_t track, int32_t count) override;
  int32_t LoopEnd(int32_t track) override;
  int32_t ClearTrack(int32_t track) override;
  int32_t FinishTrack(int32_t track) override;
  int32_t GetTrackLength(int32_t track) override;
  intptr_t Reserved55(intptr_t, intptr_t, intptr_t) override;
  intptr_t Reserved56(intptr_t, intptr_t, intptr_t) override;
  intptr_t Reserved57(intptr_t, intptr_t, intptr_t) override;
  intptr_t Reserved58(intptr_t, intptr_t, intptr_t) override;
  intptr_t Reserved59(intptr_t, intptr_t, intptr_t) override;

 private:
  void Log(int slot, const char* name, const std::string& args);
  bool Refused(int slot, intptr_t& answer) const;

  IRecordDevice* target;
  std::vector<std::string> calls;
  std::vector<int> slots;
  std::map<int, intptr_t> refused;
};

}  // namespace tolvtest
