/*
 * Typed inline wrappers let plug-in libraries reach the sound-device operations by slot index.
 * Each wrapper fixes one slot's argument and result types through its own parameters and hands the
 * device, the slot constant and the arguments to Slot, which passes them to CallOperation. The
 * wrappers keep no state of their own. The first parameter's type selects the device. CSoundDevice
 * is used for slots both devices share. ILiveDevice or IRecordDevice is used where the two devices
 * give the same index different operations.
 */
#pragma once
// Typed calls of the sound-device operations by slot, for plug-in libraries.
//
// A plug-in must never call a device operation by name: the shared
// operations have their code in the program, so the compiler may bind such
// a call directly to the program's function, which a library cannot link
// against (it fails to load). These wrappers take the function from the
// object's table of operations at the slot's index instead, with the slot's
// own argument and result types, so a library built from include/ alone
// drives either device.
//
//   IRecordDevice* rec = song->recordDevice;
//   DeviceCall::KeyOn(rec, 1, 60, -1);
//   DeviceCall::Wait(rec, 1, 48);
//
// Slots 0..48 are shared by both devices (the record device's 0..17 and 32
// take a track index, the live device's a channel); 49..59 differ: the live
// device's take an ILiveDevice, the record device's an IRecordDevice.
#include <cstdint>

#include "CSoundDevice.h"
#include "OperationCall.h"

namespace DeviceCall {

// The function at `slot` of device's table, called with device as its
// object. R and A must be the slot's declared result and argument types.
template <typename R, typename... A>
inline R Slot(CSoundDevice* device, int32_t slot, A... args) {
  // R is never deduced, so every caller names it. Each A is deduced from the argument as passed
  // and goes on unconverted, so calling Slot directly with a mismatched type (a double, say) hands
  // that type to the slot. The wrappers' declared parameters convert each argument before it
  // arrives here.
  return CallOperation<R>(device, slot, args...);
}

// --- 0..17: per-channel (per-track) and tempo operations ---
inline int32_t TrackEnd(CSoundDevice* d, int32_t ch) { return Slot<int32_t>(d, SlotTrackEnd, ch); }
// note and volume follow the channel in that order. In the header's example, KeyOn(rec, 1, 60, -1)
// passes channel 1, note 60 and volume -1 unchanged.
inline int32_t KeyOn(CSoundDevice* d, int32_t ch, int32_t note, int32_t volume) {
  return Slot<int32_t>(d, SlotKeyOn, ch, note, volume);
}
// note and from are both int32_t, so the compiler cannot catch them swapped; their position alone
// tells the slot which is which.
inline int32_t SlideNote(CSoundDevice* d, int32_t ch, int32_t note, int32_t from) {
  return Slot<int32_t>(d, SlotSlideNote, ch, note, from);
}
inline int32_t KeyOff(CSoundDevice* d, int32_t ch, int32_t note) {
  return Slot<int32_t>(d, SlotKeyOff, ch, note);
}
inline int32_t NoteCut(CSoundDevice* d, int32_t ch, int32_t note) {
  return Slot<int32_t>(d, SlotNoteCut, ch, note);
}
inline int32_t SetPitch(CSoundDevice* d, int32_t ch, int32_t pitch) {
  return Slot<int32_t>(d, SlotSetPitch, ch, pitch);
}
inline int32_t SetVolume(CSoundDevice* d, int32_t ch, int32_t volume) {
  return Slot<int32_t>(d, SlotSetVolume, ch, volume);
}
inline int32_t SlideVolume(CSoundDevice* d, int32_t ch, int32_t delta) {
  return Slot<int32_t>(d, SlotSlideVolume, ch, delta);
}
inline int32_t SetPan(CSoundDevice* d, int32_t ch, int32_t pan) {
  return Slot<int32_t>(d, SlotSetPan, ch, pan);
}
inline int32_t SetVolumeLR(CSoundDevice* d, int32_t ch, int32_t left, int32_t right) {
  return Slot<int32_t>(d, SlotSetVolumeLR, ch, left, right);
}
inline int32_t SetInstrument(CSoundDevice* d, int32_t ch, int32_t program) {
  return Slot<int32_t>(d, SlotSetInstrument, ch, program);
}
inline int32_t SetEffect(CSoundDevice* d, int32_t ch, int32_t effectSlot, int32_t effectPlugin) {
  return Slot<int32_t>(d, SlotSetEffect, ch, effectSlot, effectPlugin);
}
inline int32_t SetEffectParam(CSoundDevice* d, int32_t ch, int32_t effectSlot, int32_t param, int32_t value) {
  return Slot<int32_t>(d, SlotSetEffectParam, ch, effectSlot, param, value);
}
inline int32_t AttachmentControl(CSoundDevice* d, int32_t ch, int32_t a, int32_t b) {
  return Slot<int32_t>(d, SlotAttachmentControl, ch, a, b);
}
// The tempo slots take no channel or track, only the value after the device.
inline int32_t SetTempo(CSoundDevice* d, int32_t tempo) { return Slot<int32_t>(d, SlotSetTempo, tempo); }
inline int32_t SetTempoBase(CSoundDevice* d, int32_t base) {
  return Slot<int32_t>(d, SlotSetTempoBase, base);
}
inline int32_t SetEnvelopeTempo(CSoundDevice* d, int32_t value) {
  return Slot<int32_t>(d, SlotSetEnvelopeTempo, value);
}
inline int32_t SetEnvelopeBase(CSoundDevice* d, int32_t value) {
  return Slot<int32_t>(d, SlotSetEnvelopeBase, value);
}

// --- 18..48: shared by both devices ---
inline SampleRecord* GetSample(CSoundDevice* d, int32_t i) {
  // The returned pointer comes straight from the slot, and nothing here checks it for null.
  return Slot<SampleRecord*>(d, SlotGetSample, i);
}
inline InstrumentRecord* GetInstrument(CSoundDevice* d, int32_t program) {
  return Slot<InstrumentRecord*>(d, SlotGetInstrument, program);
}
inline CAttachment* GetAttachment(CSoundDevice* d, int32_t i) {
  return Slot<CAttachment*>(d, SlotGetAttachment, i);
}
inline EffectPluginRecord* GetEffectPlugin(CSoundDevice* d, int32_t i) {
  return Slot<EffectPluginRecord*>(d, SlotGetEffectPlugin, i);
}
inline int32_t VoiceQueryStub(CSoundDevice* d, int32_t ch, int32_t i) {
  return Slot<int32_t>(d, SlotVoiceQueryStub, ch, i);
}
inline int32_t GetVoiceCount(CSoundDevice* d, int32_t ch) { return Slot<int32_t>(d, SlotGetVoiceCount, ch); }
inline VoiceRecord* GetVoice(CSoundDevice* d, int32_t ch, int32_t i) {
  return Slot<VoiceRecord*>(d, SlotGetVoice, ch, i);
}
// Unlike GetVoice, which picks a voice by channel and index, this takes a single index with no
// channel.
inline VoiceRecord* GetPoolVoice(CSoundDevice* d, int32_t i) {
  return Slot<VoiceRecord*>(d, SlotGetPoolVoice, i);
}
inline ChannelRecord* GetChannel(CSoundDevice* d, int32_t ch) {
  return Slot<ChannelRecord*>(d, SlotGetChannel, ch);
}
inline InstrumentRecord* GetChannelInstrument(CSoundDevice* d, int32_t ch) {
  return Slot<InstrumentRecord*>(d, SlotGetChannelInstrument, ch);
}
// Takes the instrument record itself, where GetProgramSample takes a program number; key follows
// in both.
inline SampleRecord* GetInstrumentSample(CSoundDevice* d, InstrumentRecord* instrument, int32_t key) {
  return Slot<SampleRecord*>(d, SlotGetInstrumentSample, instrument, key);
}
inline SampleRecord* GetProgramSample(CSoundDevice* d, int32_t program, int32_t key) {
  return Slot<SampleRecord*>(d, SlotGetProgramSample, program, key);
}
inline const char* GetAttachmentName(CSoundDevice* d, int32_t i) {
  return Slot<const char*>(d, SlotGetAttachmentName, i);
}
// Six counts go through in this fixed order, all int32_t, so only their position distinguishes
// them.
inline int32_t CreateSong(CSoundDevice* d, int32_t samples, int32_t instruments, int32_t voices,
                          int32_t channels, int32_t tracks, int32_t sixth) {
  return Slot<int32_t>(d, SlotCreateSong, samples, instruments, voices, channels, tracks, sixth);
}
inline int32_t SetPolyphony(CSoundDevice* d, int32_t ch, int32_t n) {
  return Slot<int32_t>(d, SlotSetPolyphony, ch, n);
}
// The text pointer itself is forwarded; the wrapper copies no characters.
inline int32_t SetTitle(CSoundDevice* d, const char* text) { return Slot<int32_t>(d, SlotSetTitle, text); }
// desc is forwarded as a pointer after the program number.
inline int32_t AddSample(CSoundDevice* d, int32_t program, const SampleDesc* desc) {
  return Slot<int32_t>(d, SlotAddSample, program, desc);
}
inline int32_t LoadPatch(CSoundDevice* d, int32_t program, const char* path) {
  return Slot<int32_t>(d, SlotLoadPatch, program, path);
}
inline int32_t LoadSample(CSoundDevice* d, int32_t i, const char* path) {
  return Slot<int32_t>(d, SlotLoadSample, i, path);
}
inline int32_t LoadEffect(CSoundDevice* d, int32_t i, const char* path) {
  return Slot<int32_t>(d, SlotLoadEffect, i, path);
}
inline int32_t LoadAttachment(CSoundDevice* d, int32_t i, const char* path) {
  return Slot<int32_t>(d, SlotLoadAttachment, i, path);
}
inline int32_t SetupSample(CSoundDevice* d, int32_t i) { return Slot<int32_t>(d, SlotSetupSample, i); }
// Six int32_t values follow the device, sample first and playKey last, in the slot's order.
inline int32_t MapSample(CSoundDevice* d, int32_t sample, int32_t program, int32_t bank, int32_t library,
                         int32_t key, int32_t playKey) {
  return Slot<int32_t>(d, SlotMapSample, sample, program, bank, library, key, playKey);
}
// The byte count travels before the data pointer, matching the slot's argument order.
inline int32_t SetSampleData(CSoundDevice* d, int32_t sample, int32_t attachment, int32_t bytes,
                             const void* data) {
  return Slot<int32_t>(d, SlotSetSampleData, sample, attachment, bytes, data);
}
inline int32_t SetInstrumentName(CSoundDevice* d, int32_t program, int32_t bank, int32_t library,
                                 const char* name) {
  return Slot<int32_t>(d, SlotSetInstrumentName, program, bank, library, name);
}
inline int32_t SetTrack(CSoundDevice* d, int32_t ch, int32_t track) {
  return Slot<int32_t>(d, SlotSetTrack, ch, track);
}
// The buffer and its size go to the slot; the returned char* is whatever the slot gives back.
inline char* GetLoaderFilter(CSoundDevice* d, char* buffer, int32_t size) {
  return Slot<char*>(d, SlotGetLoaderFilter, buffer, size);
}
// out holds LoaderExtensionsBufferSize bytes.
inline char* GetLoaderExtensions(CSoundDevice* d, char* out, int32_t i) {
  return Slot<char*>(d, SlotGetLoaderExtensions, out, i);
}
inline int32_t GetLoaderFormat(CSoundDevice* d, int32_t i) {
  return Slot<int32_t>(d, SlotGetLoaderFormat, i);
}
inline int32_t ProbeFile(CSoundDevice* d, const uint8_t* header, LoaderFileInfo* info) {
  return Slot<int32_t>(d, SlotProbeFile, header, info);
}
// The amplify factor is forwarded as a double; the slot's int32_t result is dropped, so the
// wrapper returns nothing.
inline void SetAmplify(CSoundDevice* d, double amplify) { Slot<int32_t>(d, SlotSetAmplify, amplify); }

// --- 49..59: the live device's own ---
inline void SetSpeed(ILiveDevice* d, int32_t speed) { Slot<int32_t>(d, SlotSetSpeed, speed); }
// Taking ILiveDevice means a record device cannot be passed in, so it never reaches a live-only
// slot in the range where the two devices differ. A is empty here: only the device and the slot
// index are forwarded.
inline int32_t GetSpeed(ILiveDevice* d) { return Slot<int32_t>(d, SlotGetSpeed); }
// Same channel, effect slot and parameter order as SetEffectParam, without its value.
inline int32_t GetEffectParam(ILiveDevice* d, int32_t ch, int32_t effectSlot, int32_t param) {
  return Slot<int32_t>(d, SlotGetEffectParam, ch, effectSlot, param);
}
// The slot's result is requested as int32_t and discarded.
inline void SuspendChannels(ILiveDevice* d, int32_t flag) { Slot<int32_t>(d, SlotSuspendChannels, flag); }
// Returns the ChannelRecord pointer the slot hands back, as do the stream and peak setters below.
inline ChannelRecord* SetChannelWait(ILiveDevice* d, int32_t ch, int32_t frames) {
  return Slot<ChannelRecord*>(d, SlotSetChannelWait, ch, frames);
}
// position: null = no stream, all ones = parked.
inline ChannelRecord* SetChannelStream(ILiveDevice* d, int32_t ch, intptr_t position) {
  return Slot<ChannelRecord*>(d, SlotSetChannelStream, ch, position);
}
inline ChannelRecord* SetChannelPeak(ILiveDevice* d, int32_t ch, int32_t level) {
  return Slot<ChannelRecord*>(d, SlotSetChannelPeak, ch, level);
}
// The voice setters address a voice by channel and index, as GetVoice does, and return that
// voice's record from the slot.
inline VoiceRecord* SetVoiceVolume(ILiveDevice* d, int32_t ch, int32_t i, int32_t volume) {
  return Slot<VoiceRecord*>(d, SlotSetVoiceVolume, ch, i, volume);
}
inline VoiceRecord* SetVoicePitch(ILiveDevice* d, int32_t ch, int32_t i, int32_t pitch) {
  return Slot<VoiceRecord*>(d, SlotSetVoicePitch, ch, i, pitch);
}
inline VoiceRecord* SetVoicePan(ILiveDevice* d, int32_t ch, int32_t i, int32_t pan) {
  return Slot<VoiceRecord*>(d, SlotSetVoicePan, ch, i, pan);
}
inline void SetVoiceFrequency(ILiveDevice* d, int32_t ch, int32_t i, int32_t hz) {
  // The frequency goes through after the channel and voice index; the slot's int32_t result is
  // dropped.
  Slot<int32_t>(d, SlotSetVoiceFrequency, ch, i, hz);
}

// --- 49..54: the record device's own ---
inline int32_t Wait(IRecordDevice* d, int32_t track, int32_t ticks) {
  // Taking IRecordDevice keeps a live device away from these indexes. In the header's example,
  // Wait(rec, 1, 48) follows the key-on on track 1 with a 48-tick wait.
  return Slot<int32_t>(d, SlotWait, track, ticks);
}
inline int32_t LoopStart(IRecordDevice* d, int32_t track, int32_t count) {
  return Slot<int32_t>(d, SlotLoopStart, track, count);
}
// Takes only the track, unlike LoopStart, which also passes a count.
inline int32_t LoopEnd(IRecordDevice* d, int32_t track) { return Slot<int32_t>(d, SlotLoopEnd, track); }
inline int32_t ClearTrack(IRecordDevice* d, int32_t track) { return Slot<int32_t>(d, SlotClearTrack, track); }
inline int32_t FinishTrack(IRecordDevice* d, int32_t track) {
  return Slot<int32_t>(d, SlotFinishTrack, track);
}
// The length comes back as the slot's own int32_t result, unchanged.
inline int32_t GetTrackLength(IRecordDevice* d, int32_t track) {
  return Slot<int32_t>(d, SlotGetTrackLength, track);
}

}  // namespace DeviceCall
