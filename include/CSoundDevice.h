#pragma once
// The sound-device interface through which loaders fill or drive a song,
// and the live and record devices' own operations after the shared ones.
//
// Every operation is declared once, in the three lists below, as
// X(result, name, (parameters)) in table order. The lists make the pure
// virtual operations of CSoundDevice, ILiveDevice and IRecordDevice, and
// the slot numbers of the few callers that go through the table by index
// (SlotKeyOn is 1). Separately built libraries reach an operation by its
// position in the object's table of virtual operations, so the order is a
// contract: never insert, remove or reorder an entry, and never add a
// virtual destructor (it would take table slots).
//
// A plug-in calls an operation by name, device->KeyOn(ch, note, -1), and
// the compiler checks the arguments. Every operation here is pure virtual,
// so there is no function of the program such a call could be bound to: it
// always goes through the table. The program implements the shared
// operations once, with the live behaviour, for both devices
// (engine/devices/); the song deletes its two devices through their final
// classes.
//
// Results: 0 for success, -1 for a bad channel or track; operations that
// return an object return null for a bad index. "none": the result means
// nothing.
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

// Slots 0..48, shared by both devices. 0..17 and 32 act on a channel or on
// the tempo: the record device writes them as events, and their first
// argument is a track index there.
#define TOLV_SOUND_DEVICE_OPERATIONS(X)                                                                      \
  X(int32_t, TrackEnd, (int32_t ch))                                                                         \
  X(int32_t, KeyOn, (int32_t ch, int32_t note, int32_t volume))                                              \
  X(int32_t, SlideNote, (int32_t ch, int32_t note, int32_t from))                                            \
  X(int32_t, KeyOff, (int32_t ch, int32_t note))                                                             \
  X(int32_t, NoteCut, (int32_t ch, int32_t note))                                                            \
  X(int32_t, SetPitch, (int32_t ch, int32_t pitch))                                                          \
  X(int32_t, SetVolume, (int32_t ch, int32_t volume))                                                        \
  X(int32_t, SlideVolume, (int32_t ch, int32_t delta))                                                       \
  X(int32_t, SetPan, (int32_t ch, int32_t pan))                                                              \
  X(int32_t, SetVolumeLR, (int32_t ch, int32_t left, int32_t right))                                         \
  X(int32_t, SetInstrument, (int32_t ch, int32_t program))                                                   \
  X(int32_t, SetEffect, (int32_t ch, int32_t effectSlot, int32_t effectPlugin))                              \
  X(int32_t, SetEffectParam, (int32_t ch, int32_t effectSlot, int32_t param, int32_t value))                 \
  X(int32_t, AttachmentControl, (int32_t ch, int32_t a, int32_t b))                                          \
  X(int32_t, SetTempo, (int32_t tempo))                                                                      \
  X(int32_t, SetTempoBase, (int32_t base))                                                                   \
  X(int32_t, SetEnvelopeTempo, (int32_t value))                                                              \
  X(int32_t, SetEnvelopeBase, (int32_t value))                                                               \
  X(SampleRecord*, GetSample, (int32_t i))                                                                   \
  X(InstrumentRecord*, GetInstrument, (int32_t program))                                                     \
  X(CAttachment*, GetAttachment, (int32_t i))                                                                \
  X(EffectPluginRecord*, GetEffectPlugin, (int32_t i))                                                       \
  X(int32_t, VoiceQueryStub, (int32_t ch, int32_t i))                                                        \
  X(int32_t, GetVoiceCount, (int32_t ch))                                                                    \
  X(VoiceRecord*, GetVoice, (int32_t ch, int32_t i))                                                         \
  X(VoiceRecord*, GetPoolVoice, (int32_t i))                                                                 \
  X(ChannelRecord*, GetChannel, (int32_t ch))                                                                \
  X(InstrumentRecord*, GetChannelInstrument, (int32_t ch))                                                   \
  X(SampleRecord*, GetInstrumentSample, (InstrumentRecord * instrument, int32_t key))                        \
  X(SampleRecord*, GetProgramSample, (int32_t program, int32_t key))                                         \
  X(const char*, GetAttachmentName, (int32_t i))                                                             \
  X(int32_t, CreateSong,                                                                                     \
    (int32_t samples, int32_t instruments, int32_t voices, int32_t channels, int32_t tracks, int32_t sixth)) \
  X(int32_t, SetPolyphony, (int32_t ch, int32_t n))                                                          \
  X(int32_t, SetTitle, (const char* text))                                                                   \
  X(int32_t, AddSample, (int32_t program, const SampleDesc* desc))                                           \
  X(int32_t, LoadPatch, (int32_t program, const char* path))                                                 \
  X(int32_t, LoadSample, (int32_t i, const char* path))                                                      \
  X(int32_t, LoadEffect, (int32_t i, const char* path))                                                      \
  X(int32_t, LoadAttachment, (int32_t i, const char* path))                                                  \
  X(int32_t, SetupSample, (int32_t i))                                                                       \
  X(int32_t, MapSample,                                                                                      \
    (int32_t sample, int32_t program, int32_t bank, int32_t library, int32_t key, int32_t playKey))          \
  X(int32_t, SetSampleData, (int32_t sample, int32_t attachment, int32_t bytes, const void* data))           \
  X(int32_t, SetInstrumentName, (int32_t program, int32_t bank, int32_t library, const char* name))          \
  X(int32_t, SetTrack, (int32_t ch, int32_t track))                                                          \
  X(char*, GetLoaderFilter, (char* buffer, int32_t size))                                                    \
  /* out: LoaderExtensionsBufferSize bytes */                                                                \
  X(char*, GetLoaderExtensions, (char* out, int32_t i))                                                      \
  X(int32_t, GetLoaderFormat, (int32_t i))                                                                   \
  X(int32_t, ProbeFile, (const uint8_t* header, LoaderFileInfo* info))                                       \
  X(int32_t, SetAmplify, (double amplify)) /* none */

// Slots 49..59 of the live device, which acts on its song at once;
// streaming loaders drive it while the song plays.
#define TOLV_LIVE_DEVICE_OPERATIONS(X)                                        \
  X(int32_t, SetSpeed, (int32_t speed)) /* none */                            \
  X(int32_t, GetSpeed, ())                                                    \
  X(int32_t, GetEffectParam, (int32_t ch, int32_t effectSlot, int32_t param)) \
  X(int32_t, SuspendChannels, (int32_t flag)) /* none */                      \
  X(ChannelRecord*, SetChannelWait, (int32_t ch, int32_t frames))             \
  /* position: null = no stream, all ones = parked */                         \
  X(ChannelRecord*, SetChannelStream, (int32_t ch, intptr_t position))        \
  X(ChannelRecord*, SetChannelPeak, (int32_t ch, int32_t level))              \
  X(VoiceRecord*, SetVoiceVolume, (int32_t ch, int32_t i, int32_t volume))    \
  X(VoiceRecord*, SetVoicePitch, (int32_t ch, int32_t i, int32_t pitch))      \
  X(VoiceRecord*, SetVoicePan, (int32_t ch, int32_t i, int32_t pan))          \
  X(int32_t, SetVoiceFrequency, (int32_t ch, int32_t i, int32_t hz)) /* none */

// Slots 49..59 of the record device, which records the per-channel
// operations as events into the song's tracks. It has no operations 55..59:
// they answer 0.
#define TOLV_RECORD_DEVICE_OPERATIONS(X)                        \
  X(int32_t, Wait, (int32_t track, int32_t ticks))              \
  X(int32_t, LoopStart, (int32_t track, int32_t count))         \
  X(int32_t, LoopEnd, (int32_t track))                          \
  X(int32_t, ClearTrack, (int32_t track))                       \
  X(int32_t, FinishTrack, (int32_t track))                      \
  X(int32_t, GetTrackLength, (int32_t track))                   \
  X(intptr_t, Reserved55, (intptr_t a, intptr_t b, intptr_t c)) \
  X(intptr_t, Reserved56, (intptr_t a, intptr_t b, intptr_t c)) \
  X(intptr_t, Reserved57, (intptr_t a, intptr_t b, intptr_t c)) \
  X(intptr_t, Reserved58, (intptr_t a, intptr_t b, intptr_t c)) \
  X(intptr_t, Reserved59, (intptr_t a, intptr_t b, intptr_t c))

// An implementation's declaration of every operation of a list:
// TOLV_SOUND_DEVICE_OPERATIONS(TOLV_DEVICE_OVERRIDE).
#define TOLV_DEVICE_OVERRIDE(result, name, parameters) result name parameters override;

// The slot numbers, from the same lists. Each device's own operations
// follow the shared ones: the enumerator before them makes the first 49.
#define TOLV_DEVICE_SLOT(result, name, parameters) Slot##name,
enum DeviceSlot : int32_t { TOLV_SOUND_DEVICE_OPERATIONS(TOLV_DEVICE_SLOT) SharedDeviceSlotCount };
enum LiveDeviceSlot : int32_t {
  LiveSlotBeforeOwn = SharedDeviceSlotCount - 1,
  TOLV_LIVE_DEVICE_OPERATIONS(TOLV_DEVICE_SLOT) DeviceSlotCount
};
enum RecordDeviceSlot : int32_t {
  RecordSlotBeforeOwn = SharedDeviceSlotCount - 1,
  TOLV_RECORD_DEVICE_OPERATIONS(TOLV_DEVICE_SLOT) RecordDeviceSlotCount
};
#undef TOLV_DEVICE_SLOT
static_assert(SharedDeviceSlotCount == 49 && DeviceSlotCount == 60 && RecordDeviceSlotCount == 60,
              "the tables hold 49 shared and 11 own operations as designed");

// The buffer size GetLoaderExtensions fills: 255 characters and the
// terminator.
constexpr int32_t LoaderExtensionsBufferSize = 256;

#define TOLV_DEVICE_PURE(result, name, parameters) virtual result name parameters = 0;

class CSoundDevice {
 public:
  SongRecord* GetSong() const { return song; }

  TOLV_SOUND_DEVICE_OPERATIONS(TOLV_DEVICE_PURE)

 protected:
  explicit CSoundDevice(SongRecord* owner) : song(owner) {}
  ~CSoundDevice() = default;
  CSoundDevice(const CSoundDevice&) = delete;
  CSoundDevice& operator=(const CSoundDevice&) = delete;

  SongRecord* song;
};

// The live device (engine/devices/LiveDevice.h).
class ILiveDevice : public CSoundDevice {
 public:
  TOLV_LIVE_DEVICE_OPERATIONS(TOLV_DEVICE_PURE)

 protected:
  explicit ILiveDevice(SongRecord* owner) : CSoundDevice(owner) {}
  ~ILiveDevice() = default;
};

// The record device (engine/devices/RecordDevice.h).
class IRecordDevice : public CSoundDevice {
 public:
  TOLV_RECORD_DEVICE_OPERATIONS(TOLV_DEVICE_PURE)

 protected:
  explicit IRecordDevice(SongRecord* owner) : CSoundDevice(owner) {}
  ~IRecordDevice() = default;
};

#undef TOLV_DEVICE_PURE
