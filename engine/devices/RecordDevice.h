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

  // The shared operations it replaces: the first argument is a track.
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
  int32_t AttachmentControl(int32_t track, int32_t a, int32_t b) override;
  int32_t SetTempo(int32_t tempo) override;
  int32_t SetTempoBase(int32_t base) override;
  int32_t SetEnvelopeTempo(int32_t value) override;
  int32_t SetEnvelopeBase(int32_t value) override;
  int32_t SetPolyphony(int32_t track, int32_t n) override;

  TOLV_RECORD_DEVICE_OPERATIONS(TOLV_DEVICE_OVERRIDE)
};
