#pragma once
// A live device without a song whose every operation does nothing and
// answers 0 (or null): a stand-in derives from it and overrides only the
// operations it uses.
#include "CSoundDevice.h"

namespace tolvtest {

#define TOLV_NEUTRAL_OPERATION(result, name, parameters) \
  result name parameters override { return {}; }

class NeutralDevice : public ILiveDevice {
 public:
  NeutralDevice() : ILiveDevice(nullptr) {}

  TOLV_SOUND_DEVICE_OPERATIONS(TOLV_NEUTRAL_OPERATION)
  TOLV_LIVE_DEVICE_OPERATIONS(TOLV_NEUTRAL_OPERATION)
};

#undef TOLV_NEUTRAL_OPERATION

}  // namespace tolvtest
