#pragma once
// The sound-device interface through which loaders fill or drive a song,
// and the live and record devices' own operations after the shared ones.
// Plug-in libraries call these operations by their position in the table
// of virtual operations, so the declaration order below is a contract:
// never insert, remove or reorder a virtual operation, and never add a
// virtual destructor (it would take table slots). The program implements
// the shared operations 0..48 once, with the live behaviour, for both
// devices (engine/devices/); the song deletes its two devices through their
// final classes.
//
// Results: 0 for success, -1 for a bad channel or track; operations that
// return an object return null for a bad index.
#include <cstdint>

struct SongRecord;
struct SampleRecord;
struct InstrumentRecord;
struct EffectPluginRecord;
struct VoiceRecord;
struct ChannelRecord;
class CAttachment;  // the program's voice-renderer slot, opaque here
struct SampleDesc;
struct LoaderFileInfo;

// Slot numbers, for callers that go through the table by index.
enum DeviceSlot : int32_t {
  SlotTrackEnd = 0,
  SlotKeyOn,
  SlotSlideNote,
  SlotKeyOff,
  SlotNoteCut,
  SlotSetPitch,
  SlotSetVolume,
  SlotSlideVolume,
  SlotSetPan,
  SlotSetVolumeLR,
  SlotSetInstrument,
  SlotSetEffect,
  SlotSetEffectParam,
  SlotAttachmentControl,
  SlotSetTempo,
  SlotSetTempoBase,
  SlotSetEnvelopeTempo,
  SlotSetEnvelopeBase,
  SlotGetSample,
  SlotGetInstrument,
  SlotGetAttachment,
  SlotGetEffectPlugin,
  SlotVoiceQueryStub,
  SlotGetVoiceCount,
  SlotGetVoice,
  SlotGetPoolVoice,
  SlotGetChannel,
  SlotGetChannelInstrument,
  SlotGetInstrumentSample,
  SlotGetProgramSample,
  SlotGetAttachmentName,
  SlotCreateSong,
  SlotSetPolyphony,
  SlotSetTitle,
  SlotAddSample,
  SlotLoadPatch,
  SlotLoadSample,
  SlotLoadEffect,
  SlotLoadAttachment,
  SlotSetupSample,
  SlotMapSample,
  SlotSetSampleData,
  SlotSetInstrumentName,
  SlotSetTrack,
  SlotGetLoaderFilter,
  SlotGetLoaderExtensions,
  SlotGetLoaderFormat,
  SlotProbeFile,
  SlotSetAmplify,  // 48
  // live device
  SlotSetSpeed = 49,
  SlotGetSpeed,
  SlotGetEffectParam,
  SlotSuspendChannels,
  SlotSetChannelWait,
  SlotSetChannelStream,
  SlotSetChannelPeak,
  SlotSetVoiceVolume,
  SlotSetVoicePitch,
  SlotSetVoicePan,
  SlotSetVoiceFrequency,  // 59
  // record device
  SlotWait = 49,
  SlotLoopStart,
  SlotLoopEnd,
  SlotClearTrack,
  SlotFinishTrack,
  SlotGetTrackLength,  // 54
  DeviceSlotCount = 60,
};

// The buffer size GetLoaderExtensions (slot 45) fills: 255 characters and
// the terminator.
constexpr int32_t LoaderExtensionsBufferSize = 256;

class CSoundDevice {
 public:
  SongRecord* GetSong() const { return song; }

  // 0..17: per-channel and tempo operations (the record device writes events)
  virtual int32_t TrackEnd(int32_t ch);                                             // 0
  virtual int32_t KeyOn(int32_t ch, int32_t note, int32_t volume);                  // 1
  virtual int32_t SlideNote(int32_t ch, int32_t note, int32_t from);                // 2
  virtual int32_t KeyOff(int32_t ch, int32_t note);                                 // 3
  virtual int32_t NoteCut(int32_t ch, int32_t note);                                // 4
  virtual int32_t SetPitch(int32_t ch, int32_t pitch);                              // 5
  virtual int32_t SetVolume(int32_t ch, int32_t volume);                            // 6
  virtual int32_t SlideVolume(int32_t ch, int32_t delta);                           // 7
  virtual int32_t SetPan(int32_t ch, int32_t pan);                                  // 8
  virtual int32_t SetVolumeLR(int32_t ch, int32_t left, int32_t right);             // 9
  virtual int32_t SetInstrument(int32_t ch, int32_t program);                       // 10
  virtual int32_t SetEffect(int32_t ch, int32_t effectSlot, int32_t effectPlugin);  // 11
  virtual int32_t SetEffectParam(int32_t ch, int32_t effectSlot, int32_t param,
                                 int32_t value);                        // 12
  virtual int32_t AttachmentControl(int32_t ch, int32_t a, int32_t b);  // 13
  virtual int32_t SetTempo(int32_t tempo);                              // 14
  virtual int32_t SetTempoBase(int32_t base);                           // 15
  virtual int32_t SetEnvelopeTempo(int32_t value);                      // 16
  virtual int32_t SetEnvelopeBase(int32_t value);                       // 17
  // 18..48: shared by both devices
  virtual SampleRecord* GetSample(int32_t i);                                            // 18
  virtual InstrumentRecord* GetInstrument(int32_t program);                              // 19
  virtual CAttachment* GetAttachment(int32_t i);                                         // 20
  virtual EffectPluginRecord* GetEffectPlugin(int32_t i);                                // 21
  virtual int32_t VoiceQueryStub(int32_t ch, int32_t i);                                 // 22
  virtual int32_t GetVoiceCount(int32_t ch);                                             // 23
  virtual VoiceRecord* GetVoice(int32_t ch, int32_t i);                                  // 24
  virtual VoiceRecord* GetPoolVoice(int32_t i);                                          // 25
  virtual ChannelRecord* GetChannel(int32_t ch);                                         // 26
  virtual InstrumentRecord* GetChannelInstrument(int32_t ch);                            // 27
  virtual SampleRecord* GetInstrumentSample(InstrumentRecord* instrument, int32_t key);  // 28
  virtual SampleRecord* GetProgramSample(int32_t program, int32_t key);                  // 29
  virtual const char* GetAttachmentName(int32_t i);                                      // 30
  virtual int32_t CreateSong(int32_t samples, int32_t instruments, int32_t voices, int32_t channels,
                             int32_t tracks, int32_t sixth);           // 31
  virtual int32_t SetPolyphony(int32_t ch, int32_t n);                 // 32
  virtual int32_t SetTitle(const char* text);                          // 33
  virtual int32_t AddSample(int32_t program, const SampleDesc* desc);  // 34
  virtual int32_t LoadPatch(int32_t program, const char* path);        // 35
  virtual int32_t LoadSample(int32_t i, const char* path);             // 36
  virtual int32_t LoadEffect(int32_t i, const char* path);             // 37
  virtual int32_t LoadAttachment(int32_t i, const char* path);         // 38
  virtual int32_t SetupSample(int32_t i);                              // 39
  virtual int32_t MapSample(int32_t sample, int32_t program, int32_t bank, int32_t library, int32_t key,
                            int32_t playKey);  // 40
  virtual int32_t SetSampleData(int32_t sample, int32_t attachment, int32_t bytes,
                                const void* data);  // 41
  virtual int32_t SetInstrumentName(int32_t program, int32_t bank, int32_t library,
                                    const char* name);                     // 42
  virtual int32_t SetTrack(int32_t ch, int32_t track);                     // 43
  virtual char* GetLoaderFilter(char* buffer, int32_t size);               // 44
  virtual char* GetLoaderExtensions(char* out, int32_t i);                 // 45 (out: 256 bytes)
  virtual int32_t GetLoaderFormat(int32_t i);                              // 46
  virtual int32_t ProbeFile(const uint8_t* header, LoaderFileInfo* info);  // 47
  virtual int32_t SetAmplify(double amplify);                              // 48 (result none)

 protected:
  explicit CSoundDevice(SongRecord* owner) : song(owner) {}
  ~CSoundDevice() = default;
  CSoundDevice(const CSoundDevice&) = delete;
  CSoundDevice& operator=(const CSoundDevice&) = delete;

  SongRecord* song;
};

// The live device's own operations: it acts on its song at once; streaming
// loaders drive it while the song plays (engine/devices/LiveDevice.h).
class ILiveDevice : public CSoundDevice {
 public:
  virtual int32_t SetSpeed(int32_t speed) = 0;                                        // 49 (none)
  virtual int32_t GetSpeed() = 0;                                                     // 50
  virtual int32_t GetEffectParam(int32_t ch, int32_t effectSlot, int32_t param) = 0;  // 51
  virtual int32_t SuspendChannels(int32_t flag) = 0;                                  // 52 (none)
  virtual ChannelRecord* SetChannelWait(int32_t ch, int32_t frames) = 0;              // 53
  virtual ChannelRecord* SetChannelStream(int32_t ch, intptr_t position) = 0;         // 54
  virtual ChannelRecord* SetChannelPeak(int32_t ch, int32_t level) = 0;               // 55
  virtual VoiceRecord* SetVoiceVolume(int32_t ch, int32_t i, int32_t volume) = 0;     // 56
  virtual VoiceRecord* SetVoicePitch(int32_t ch, int32_t i, int32_t pitch) = 0;       // 57
  virtual VoiceRecord* SetVoicePan(int32_t ch, int32_t i, int32_t pan) = 0;           // 58
  virtual int32_t SetVoiceFrequency(int32_t ch, int32_t i, int32_t hz) = 0;           // 59 (none)

 protected:
  explicit ILiveDevice(SongRecord* owner) : CSoundDevice(owner) {}
  ~ILiveDevice() = default;
};

// The record device's own operations: it records per-channel operations as
// events into the song's tracks; the first argument of slots 0..13 and 32
// is a track index (engine/devices/RecordDevice.h).
class IRecordDevice : public CSoundDevice {
 public:
  virtual int32_t Wait(int32_t track, int32_t ticks) = 0;       // 49
  virtual int32_t LoopStart(int32_t track, int32_t count) = 0;  // 50
  virtual int32_t LoopEnd(int32_t track) = 0;                   // 51
  virtual int32_t ClearTrack(int32_t track) = 0;                // 52
  virtual int32_t FinishTrack(int32_t track) = 0;               // 53
  virtual int32_t GetTrackLength(int32_t track) = 0;            // 54
  // 55..59: the record device has no such operations; they answer 0.
  virtual intptr_t Reserved55(intptr_t, intptr_t, intptr_t) = 0;
  virtual intptr_t Reserved56(intptr_t, intptr_t, intptr_t) = 0;
  virtual intptr_t Reserved57(intptr_t, intptr_t, intptr_t) = 0;
  virtual intptr_t Reserved58(intptr_t, intptr_t, intptr_t) = 0;
  virtual intptr_t Reserved59(intptr_t, intptr_t, intptr_t) = 0;

 protected:
  explicit IRecordDevice(SongRecord* owner) : CSoundDevice(owner) {}
  ~IRecordDevice() = default;
};
