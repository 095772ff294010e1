#pragma once
// The sound-device interface through which loaders fill or drive a song,
// and the live and record devices' own operations after the shared ones.
//
// Separately built libraries reach an operation by its position in the
// object's table of virtual operations, so the declaration order below is
// a contract: each operation is declared at its slot, with the slot number
// and what it does; never insert, remove or reorder one, and never add a
// virtual destructor (it would take table slots). The slot enumerations
// beside the classes give the same numbers to the few callers that go
// through the table by index; tests/engine/devices (DeviceSlots) checks
// that every enumerator names its operation's table position.
//
// A plug-in calls an operation by name, device->KeyOn(ch, note, -1), and
// the compiler checks the arguments. Every operation here is pure virtual,
// so there is no function of the program such a call could be bound to: it
// always goes through the table. The program implements the shared
// operations once, with the live behaviour, for both devices
// (engine/devices/); the song deletes its two devices through their final
// classes.
//
// ch names a channel 0..channels-1, or the conductor as -1 or -2; on the
// record device the same first argument is a track index (see
// IRecordDevice). Results: 0 for success, -1 for a bad channel or track;
// operations that return an object return null for a bad index. "none":
// the result means nothing.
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

// The buffer size GetLoaderExtensions fills: 255 characters and the
// terminator.
constexpr int32_t LoaderExtensionsBufferSize = 256;

// Slots 0..48, shared by both devices.
class CSoundDevice {
 public:
  SongRecord* GetSong() const { return song; }

  // Slots 0..17: per-channel and tempo operations, acting on the song at
  // once. The record device writes them (and 32) as events instead.
  // slot 0: ends the channel's stream; its voices keep sounding.
  virtual int32_t TrackEnd(int32_t ch) = 0;
  // slot 1: starts a voice for note at the sample's volume, or at volume
  // (0..255) when volume >= 0.
  virtual int32_t KeyOn(int32_t ch, int32_t note, int32_t volume) = 0;
  // slot 2: the voice playing note `from` (from < 0: the first listed
  // voice) slides to note; -1 when no voice plays `from`.
  virtual int32_t SlideNote(int32_t ch, int32_t note, int32_t from) = 0;
  // slot 3: key off of note's voice; note -1: of every voice.
  virtual int32_t KeyOff(int32_t ch, int32_t note) = 0;
  // slot 4: cuts note's voice; note -1: every voice.
  virtual int32_t NoteCut(int32_t ch, int32_t note) = 0;
  // slot 5: channel pitch in 1/8192 octave.
  virtual int32_t SetPitch(int32_t ch, int32_t pitch) = 0;
  // slot 6: channel volume, clamped to 0..255.
  virtual int32_t SetVolume(int32_t ch, int32_t volume) = 0;
  // slot 7: channel volume += delta.
  virtual int32_t SlideVolume(int32_t ch, int32_t delta) = 0;
  // slot 8: channel pan, clamped to -128 (left) .. 127 (right).
  virtual int32_t SetPan(int32_t ch, int32_t pan) = 0;
  // slot 9: volume and pan from a left and a right level, through slots 6
  // and 8 of this device; answers 0.
  virtual int32_t SetVolumeLR(int32_t ch, int32_t left, int32_t right) = 0;
  // slot 10: program of the channel's next notes.
  virtual int32_t SetInstrument(int32_t ch, int32_t program) = 0;
  // slot 11: the channel's effect slot effectSlot runs effect plug-in
  // effectPlugin.
  virtual int32_t SetEffect(int32_t ch, int32_t effectSlot, int32_t effectPlugin) = 0;
  // slot 12: parameter param of the channel's effect slot effectSlot := value.
  virtual int32_t SetEffectParam(int32_t ch, int32_t effectSlot, int32_t param, int32_t value) = 0;
  // slot 13: sends the voice renderer of the channel's first listed voice
  // its control message (AttachMsgControl) with control and value.
  virtual int32_t AttachmentControl(int32_t ch, int32_t control, int32_t value) = 0;
  // Slots 14..17 set the song's clocks and answer 0. A tick lasts
  // speed x base x 44100 / (tempo x 255000) frames; an envelope tick the
  // same with the envelope tempo and base.
  // slot 14: tempo (below 1: 1).
  virtual int32_t SetTempo(int32_t tempo) = 0;
  // slot 15: tempo base.
  virtual int32_t SetTempoBase(int32_t base) = 0;
  // slot 16: envelope tempo (below 1: 1).
  virtual int32_t SetEnvelopeTempo(int32_t value) = 0;
  // slot 17: envelope base.
  virtual int32_t SetEnvelopeBase(int32_t value) = 0;

  // Slots 18..30: the song's objects, null for a bad index.
  // slot 18: sample i.
  virtual SampleRecord* GetSample(int32_t i) = 0;
  // slot 19: the instrument of program (bank 0, library 0), never made.
  virtual InstrumentRecord* GetInstrument(int32_t program) = 0;
  // slot 20: voice-renderer slot i (0..7).
  virtual CAttachment* GetAttachment(int32_t i) = 0;
  // slot 21: effect plug-in i (0..31).
  virtual EffectPluginRecord* GetEffectPlugin(int32_t i) = 0;
  // slot 22: reserved, always answers -1.
  virtual int32_t VoiceQueryStub(int32_t ch, int32_t i) = 0;
  // slot 23: how many voices the channel lists; -1 for a bad channel.
  virtual int32_t GetVoiceCount(int32_t ch) = 0;
  // slot 24: entry i of the channel's voice list (null past its count).
  virtual VoiceRecord* GetVoice(int32_t ch, int32_t i) = 0;
  // slot 25: voice i of the song's pool.
  virtual VoiceRecord* GetPoolVoice(int32_t i) = 0;
  // slot 26: the channel (-1, -2: the conductor).
  virtual ChannelRecord* GetChannel(int32_t ch) = 0;
  // slot 27: the instrument the channel's next notes play.
  virtual InstrumentRecord* GetChannelInstrument(int32_t ch) = 0;
  // slot 28: the instrument's sample for key (-1: 48).
  virtual SampleRecord* GetInstrumentSample(InstrumentRecord* instrument, int32_t key) = 0;
  // slot 29: as 28 for the instrument of program, made when missing.
  virtual SampleRecord* GetProgramSample(int32_t program, int32_t key) = 0;
  // slot 30: display name of voice-renderer slot i.
  virtual const char* GetAttachmentName(int32_t i) = 0;

  // Slots 31..43: building the song.
  // slot 31: empties the song and sizes it; reserved is ignored. Answers 0.
  virtual int32_t CreateSong(int32_t samples, int32_t instruments, int32_t voices, int32_t channels,
                             int32_t tracks, int32_t reserved) = 0;
  // slot 32: the channel sounds at most n voices at once.
  virtual int32_t SetPolyphony(int32_t ch, int32_t n) = 0;
  // slot 33: the song's title (at most 63 bytes kept); 1, or 0 for a null
  // text.
  virtual int32_t SetTitle(const char* text) = 0;
  // slot 34: the instrument of program gets desc's sample on all keys
  // (its old samples go); 0, or -1 when desc's bits are not 8 or 16.
  virtual int32_t AddSample(int32_t program, const SampleDesc* desc) = 0;
  // slot 35: loads a GUS patch, or a WAVE file ("*.wav"), into the
  // instrument of program; 0, or -1 when it does not load.
  virtual int32_t LoadPatch(int32_t program, const char* path) = 0;
  // slot 36: loads a WAVE file into sample i; 0, 1 when it does not load,
  // -1 for a bad index.
  virtual int32_t LoadSample(int32_t i, const char* path) = 0;
  // slot 37: loads effect library path as effect plug-in i and binds it as
  // the master effect; 1, or 0 when it fails.
  virtual int32_t LoadEffect(int32_t i, const char* path) = 0;
  // slot 38: loads voice-renderer library path into slot i; 1, or 0 when
  // it fails.
  virtual int32_t LoadAttachment(int32_t i, const char* path) = 0;
  // slot 39: sample i is ready to play (its step table built); 1, or 0.
  virtual int32_t SetupSample(int32_t i) = 0;
  // slot 40: the instrument at (program, bank, library), made when missing,
  // plays sample on key (-1: all 128 keys) as playKey; 0, or -1 for a bad
  // sample or key.
  virtual int32_t MapSample(int32_t sample, int32_t program, int32_t bank, int32_t library, int32_t key,
                            int32_t playKey) = 0;
  // slot 41: sample plays through voice-renderer slot attachment, which
  // reads the bytes of data as its parameters; 1, or 0 for a bad index.
  virtual int32_t SetSampleData(int32_t sample, int32_t attachment, int32_t bytes, const void* data) = 0;
  // slot 42: the instrument at (program, bank, library), made when
  // missing, becomes a placeholder called name; 1, or 0.
  virtual int32_t SetInstrumentName(int32_t program, int32_t bank, int32_t library, const char* name) = 0;
  // slot 43: binds track's stream to the channel at once (ch < 0: the
  // conductor); 1, or 0 for a missing track or channel.
  virtual int32_t SetTrack(int32_t ch, int32_t track) = 0;

  // Slots 44..47: the registered loaders.
  // slot 44: the file filter of every loader into buffer (size bytes);
  // answers buffer.
  virtual char* GetLoaderFilter(char* buffer, int32_t size) = 0;
  // slot 45: loader i's extension list into out (LoaderExtensionsBufferSize
  // bytes); answers out, or null when there is no loader i.
  virtual char* GetLoaderExtensions(char* out, int32_t i) = 0;
  // slot 46: loader i's format id; 1 when it has none.
  virtual int32_t GetLoaderFormat(int32_t i) = 0;
  // slot 47: 1 when a loader takes the file whose first bytes are header
  // (LoaderFileHeaderBytes and a 0), filling info; else 0.
  virtual int32_t ProbeFile(const uint8_t* header, LoaderFileInfo* info) = 0;

  // slot 48: the song's amplification, divided by the mixingamp setting.
  // none.
  virtual int32_t SetAmplify(double amplify) = 0;

 protected:
  explicit CSoundDevice(SongRecord* owner) : song(owner) {}
  ~CSoundDevice() = default;
  CSoundDevice(const CSoundDevice&) = delete;
  CSoundDevice& operator=(const CSoundDevice&) = delete;

  SongRecord* song;
};

// The slot numbers of the shared operations, as declared above.
enum DeviceSlot : int32_t {
  SlotTrackEnd = 0,
  SlotKeyOn = 1,
  SlotSlideNote = 2,
  SlotKeyOff = 3,
  SlotNoteCut = 4,
  SlotSetPitch = 5,
  SlotSetVolume = 6,
  SlotSlideVolume = 7,
  SlotSetPan = 8,
  SlotSetVolumeLR = 9,
  SlotSetInstrument = 10,
  SlotSetEffect = 11,
  SlotSetEffectParam = 12,
  SlotAttachmentControl = 13,
  SlotSetTempo = 14,
  SlotSetTempoBase = 15,
  SlotSetEnvelopeTempo = 16,
  SlotSetEnvelopeBase = 17,
  SlotGetSample = 18,
  SlotGetInstrument = 19,
  SlotGetAttachment = 20,
  SlotGetEffectPlugin = 21,
  SlotVoiceQueryStub = 22,
  SlotGetVoiceCount = 23,
  SlotGetVoice = 24,
  SlotGetPoolVoice = 25,
  SlotGetChannel = 26,
  SlotGetChannelInstrument = 27,
  SlotGetInstrumentSample = 28,
  SlotGetProgramSample = 29,
  SlotGetAttachmentName = 30,
  SlotCreateSong = 31,
  SlotSetPolyphony = 32,
  SlotSetTitle = 33,
  SlotAddSample = 34,
  SlotLoadPatch = 35,
  SlotLoadSample = 36,
  SlotLoadEffect = 37,
  SlotLoadAttachment = 38,
  SlotSetupSample = 39,
  SlotMapSample = 40,
  SlotSetSampleData = 41,
  SlotSetInstrumentName = 42,
  SlotSetTrack = 43,
  SlotGetLoaderFilter = 44,
  SlotGetLoaderExtensions = 45,
  SlotGetLoaderFormat = 46,
  SlotProbeFile = 47,
  SlotSetAmplify = 48,
};

// The live device (engine/devices/LiveDevice.h), which acts on its song at
// once; streaming loaders drive it while the song plays. Slots 49..59.
class ILiveDevice : public CSoundDevice {
 public:
  // slot 49: the song's speed, to which the tick length is in proportion
  // (256 at first). none.
  virtual int32_t SetSpeed(int32_t speed) = 0;
  // slot 50: the song's speed.
  virtual int32_t GetSpeed() = 0;
  // slot 51: parameter param of the channel's effect slot effectSlot; -1
  // for a bad channel.
  virtual int32_t GetEffectParam(int32_t ch, int32_t effectSlot, int32_t param) = 0;
  // slot 52: once no block is being rendered, the song stops (flag 1) or
  // goes on (0) rendering its channels. none.
  virtual int32_t SuspendChannels(int32_t flag) = 0;
  // Slots 53..55 set a field of the channel; they answer the channel.
  // slot 53: frames until the channel reads its next event.
  virtual ChannelRecord* SetChannelWait(int32_t ch, int32_t frames) = 0;
  // slot 54: where the channel reads its events: null = no stream, all
  // ones = parked.
  virtual ChannelRecord* SetChannelStream(int32_t ch, intptr_t position) = 0;
  // slot 55: the level the channel shows.
  virtual ChannelRecord* SetChannelPeak(int32_t ch, int32_t level) = 0;
  // Slots 56..58 set what listed voice i of the channel sounds at, for its
  // renderer; they answer the voice.
  // slot 56: volume (0..255).
  virtual VoiceRecord* SetVoiceVolume(int32_t ch, int32_t i, int32_t volume) = 0;
  // slot 57: pitch in 1/8192 octave.
  virtual VoiceRecord* SetVoicePitch(int32_t ch, int32_t i, int32_t pitch) = 0;
  // slot 58: pan (-128..127).
  virtual VoiceRecord* SetVoicePan(int32_t ch, int32_t i, int32_t pan) = 0;
  // slot 59: listed voice i plays its sample at hz frames a second. none.
  virtual int32_t SetVoiceFrequency(int32_t ch, int32_t i, int32_t hz) = 0;

 protected:
  explicit ILiveDevice(SongRecord* owner) : CSoundDevice(owner) {}
  ~ILiveDevice() = default;
};

enum LiveDeviceSlot : int32_t {
  SlotSetSpeed = 49,
  SlotGetSpeed = 50,
  SlotGetEffectParam = 51,
  SlotSuspendChannels = 52,
  SlotSetChannelWait = 53,
  SlotSetChannelStream = 54,
  SlotSetChannelPeak = 55,
  SlotSetVoiceVolume = 56,
  SlotSetVoicePitch = 57,
  SlotSetVoicePan = 58,
  SlotSetVoiceFrequency = 59,
  DeviceSlotCount
};

// The record device (engine/devices/RecordDevice.h), which records into
// the song's tracks. Its operations 0..17 and 32 take a track index
// (0..tracks-1) where the live device takes a channel and append an event
// to that track; the tempo operations write into track 0. KeyOn's volume is
// a velocity here: -1 the note at its sample's volume, 0 a key off of the
// note, 1..127 the note played at volume 2 x velocity. Its own operations
// are slots 49..59.
class IRecordDevice : public CSoundDevice {
 public:
  // slot 49: the track's next event comes ticks later.
  virtual int32_t Wait(int32_t track, int32_t ticks) = 0;
  // slot 50: a loop starts, played count times (0: endlessly).
  virtual int32_t LoopStart(int32_t track, int32_t count) = 0;
  // slot 51: the innermost loop ends.
  virtual int32_t LoopEnd(int32_t track) = 0;
  // slot 52: the track's stored stream goes and its events start again;
  // its ticks keep counting.
  virtual int32_t ClearTrack(int32_t track) = 0;
  // slot 53: the events written become the track's stream, its length the
  // ticks written; end it with TrackEnd first.
  virtual int32_t FinishTrack(int32_t track) = 0;
  // slot 54: the ticks written to the track so far.
  virtual int32_t GetTrackLength(int32_t track) = 0;
  // slots 55..59: none; they answer 0 whatever they are given.
  virtual intptr_t Reserved55(intptr_t, intptr_t, intptr_t) = 0;
  virtual intptr_t Reserved56(intptr_t, intptr_t, intptr_t) = 0;
  virtual intptr_t Reserved57(intptr_t, intptr_t, intptr_t) = 0;
  virtual intptr_t Reserved58(intptr_t, intptr_t, intptr_t) = 0;
  virtual intptr_t Reserved59(intptr_t, intptr_t, intptr_t) = 0;

 protected:
  explicit IRecordDevice(SongRecord* owner) : CSoundDevice(owner) {}
  ~IRecordDevice() = default;
};

enum RecordDeviceSlot : int32_t {
  SlotWait = 49,
  SlotLoopStart = 50,
  SlotLoopEnd = 51,
  SlotClearTrack = 52,
  SlotFinishTrack = 53,
  SlotGetTrackLength = 54,
  SlotReserved55 = 55,
  SlotReserved56 = 56,
  SlotReserved57 = 57,
  SlotReserved58 = 58,
  SlotReserved59 = 59,
};
