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

  TOLV_LIVE_DEVICE_OPERATIONS(TOLV_DEVICE_OVERRIDE)

  // The last position SetChannelStream was given for channel ch (0..),
  // kept for display when it was refused; 0 when none.
  intptr_t GetShownStream(int32_t ch) const;

 private:
  static constexpr int32_t ShownStreams = 256;
  intptr_t shownStream[ShownStreams];
};
