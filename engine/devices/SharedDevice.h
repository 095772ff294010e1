#pragma once
// The operations both sound devices share (slots 0..48), written once with
// the live behaviour over the device's own interface: CLiveDevice and
// CRecordDevice derive from CSharedDevice<ILiveDevice> and
// CSharedDevice<IRecordDevice>, and the record device replaces 0..17 and 32.
// The code is in SharedDevice.cpp, made there for the two interfaces.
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
};

extern template class CSharedDevice<ILiveDevice>;
extern template class CSharedDevice<IRecordDevice>;
