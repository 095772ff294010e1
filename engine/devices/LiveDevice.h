#pragma once
// The live device: acts on its song at once (the slot order is the
// contract of include/CSoundDevice.h, which plug-ins include).
#include <cstdint>

#include "CSoundDevice.h"
#include "engine/devices/SharedDevice.h"

class CSong;

class CLiveDevice final : public CSharedDevice<ILiveDevice> {
 public:
  explicit CLiveDevice(CSong* owner);
  ~CLiveDevice();

  // Slots 49..59 (include/CSoundDevice.h says what each does).
  int32_t SetSpeed(int32_t speed) override;
  int32_t GetSpeed() override;
  int32_t GetEffectParam(int32_t ch, int32_t effectSlot, int32_t param) override;
  int32_t SuspendChannels(int32_t flag) override;
  ChannelRecord* SetChannelWait(int32_t ch, int32_t frames) override;
  ChannelRecord* SetChannelStream(int32_t ch, intptr_t position) override;
  ChannelRecord* SetChannelPeak(int32_t ch, int32_t level) override;
  VoiceRecord* SetVoiceVolume(int32_t ch, int32_t i, int32_t volume) override;
  VoiceRecord* SetVoicePitch(int32_t ch, int32_t i, int32_t pitch) override;
  VoiceRecord* SetVoicePan(int32_t ch, int32_t i, int32_t pan) override;
  int32_t SetVoiceFrequency(int32_t ch, int32_t i, int32_t hz) override;

  // The last position SetChannelStream was given for channel ch (0..),
  // kept for display when it was refused; 0 when none.
  intptr_t GetShownStream(int32_t ch) const;

 private:
  static constexpr int32_t ShownStreams = 256;
  intptr_t shownStream[ShownStreams];
};
