#pragma once
// The operations both sound devices share (slots 0..48), written once with
// the live behaviour over the device's own interface: CLiveDevice and
// CRecordDevice derive from CSharedDevice<ILiveDevice> and
// CSharedDevice<IRecordDevice>, and the record device replaces 0..8, 10..17
// and 32 (9 goes through its 6 and 8).
// The code is in SharedDevice.cpp, made there for the two interfaces.
#include <cstdint>

#include "CSoundDevice.h"

class CSong;

template <typename Interface>
class CSharedDevice : public Interface {
 public:
  TOLV_SOUND_DEVICE_OPERATIONS(TOLV_DEVICE_OVERRIDE)

 protected:
  explicit CSharedDevice(CSong* owner);
  ~CSharedDevice() = default;

  CSong* Song() const;
  // v within [lo, hi]: the devices' arguments are clamped, never refused.
  static int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }
};

extern template class CSharedDevice<ILiveDevice>;
extern template class CSharedDevice<IRecordDevice>;
