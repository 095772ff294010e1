#pragma once
// One placed instance: position, size and activity in the frame, its name,
// and its binding to a class. Every message reaches it through Message,
// which holds most messages back while the instance is inactive.
#include <cstdint>

#include "DemoInfo.h"
#include "player/demo/DemoBinding.h"

class CDemoPlugin;

class CDemoInstance {
 public:
  // Binds to the slot's class when it can create (create argument given),
  // asks the instance its name, and takes the class record's size.
  // serial: the host's number for this instance (its handle to plug-ins).
  CDemoInstance(CDemoPlugin* slot, void* argument, uint64_t serial);
  CDemoInstance(const CDemoInstance&) = delete;
  CDemoInstance& operator=(const CDemoInstance&) = delete;

  // The filter: WM_MOVE and WM_SIZE update the rectangle and are forwarded,
  // create and destroy pass, DemoMsgActivate switches activity, WM_PAINT
  // draws into the current frame (-> 1); every other message reaches the
  // class only while active. A removed instance answers 0 to everything.
  intptr_t Message(int32_t message, intptr_t a, intptr_t b);
  // Removal: WM_DESTROY (while active) and the class's destroy.
  void Destroy();

  // The token plug-ins hold for this instance (CallBackTable handles).
  CDemoInstance* Handle() const;

  char name[DemoNameSize + 1] = {};  // always terminated
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t inactive = 0;
  // Set when the instance refused a deactivation: it stays active, and the
  // next activation still reaches it, so that it can undo what it did for
  // the deactivation (the frame-rate meter's compact mode).
  bool refusedDeactivation = false;
  CDemoBinding binding;

  // Kept by the demo manager: unlinked from the list (never reached again),
  // and how many messages to it are running.
  bool removed = false;
  int32_t activeCalls = 0;

 private:
  intptr_t Filter(int32_t message, intptr_t a, intptr_t b);
  uint64_t serial_;
};
