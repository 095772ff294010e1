#pragma once
// The record device: writes per-track operations as events (the slot order
// is the contract of include/CSoundDevice.h, which plug-ins include).
#include <cstdint>

#include "CSoundDevice.h"
#include "engine/devices/SharedDevice.h"

class CSong;

class CRecordDevice final : public CSharedDevice<IRecordDevice> {
 public:
  explicit CRecordDevice(CSong* owner);
  ~CRecordDevice();

  // Slots 0..8, 10..17 and 32, replaced: the first argument is a track and
  // each appends its event to it (the tempo operations to track 0). Slot 9
  // is the shared one, through 6 and 8.
  int32_t TrackEnd(int32_t track) override;
  int32_t KeyOn(int32_t track, int32_t note, int32_t velocity) override;
  int32_t SlideNote(int32_t track, int32_t note, int32_t from) override;
  int32_t KeyOff(int32_t track, int32_t note) override;
  int32_t NoteCut(int32_t track, int32_t note) override;
  int32_t SetPitch(int32_t track, int32_t pitch) override;
  int32_t SetVolume(int32_t track, int32_t volume) override;
  int32_t SlideVolume(int32_t track, int32_t delta) override;
  int32_t SetPan(int32_t track, int32_t pan) override;
  int32_t SetInstrument(int32_t track, int32_t program) override;
  int32_t SetEffect(int32_t track, int32_t effectSlot, int32_t effectPlugin) override;
  int32_t SetEffectParam(int32_t track, int32_t effectSlot, int32_t param, int32_t value) override;
  int32_t AttachmentControl(int32_t track, int32_t control, int32_t value) override;
  int32_t SetTempo(int32_t tempo) override;
  int32_t SetTempoBase(int32_t base) override;
  int32_t SetEnvelopeTempo(int32_t value) override;
  int32_t SetEnvelopeBase(int32_t value) override;
  int32_t SetPolyphony(int32_t track, int32_t n) override;

  // Slots 49..59, its own (include/CSoundDevice.h says what each does).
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
};
