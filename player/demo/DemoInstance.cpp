/*
 * Runs one placed instance's message path. Message answers 0 once the instance is removed, else
 * counts the call in activeCalls and hands it to Filter, which keeps the rectangle and activity
 * flags and forwards to the binding. The constructor and Destroy count themselves the same way, so
 * the manager sees code running in the instance while the class creates, names or destroys it.
 */
#include "player/demo/DemoInstance.h"

#include <cstring>

#include "WinNumbers.h"
#include "player/demo/DemoPlugin.h"
#include "player/screen/Frame.h"

namespace {
// Raises the referenced counter for its lifetime and lowers it on every exit, including each early
// return of Filter.
class Running {
 public:
  explicit Running(int32_t& count) : count_(count) { ++count_; }
  ~Running() { --count_; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  int32_t& count_;
};
}  // namespace

CDemoInstance::CDemoInstance(CDemoPlugin* slot, void* argument, uint64_t serial) : serial_(serial) {
  Running running(activeCalls);
  if (slot) {
    if (slot->CanCreate()) binding.Bind(slot, argument);
    width = slot->info.width;
    height = slot->info.height;
  }
  // Goes through Filter's default branch (inactive is still 0). When unbound the binding answers 0
  // and name stays all zero; the terminator holds even if the class fills all DemoNameSize bytes.
  Message(DemoMsgGetName, reinterpret_cast<intptr_t>(name), DemoNameSize);
  name[DemoNameSize] = 0;
}

CDemoInstance* CDemoInstance::Handle() const {
  // Never an address: a stale token can only fail to match.
  return reinterpret_cast<CDemoInstance*>(uintptr_t(serial_) << 4);
}

intptr_t CDemoInstance::Message(int32_t message, intptr_t a, intptr_t b) {
  if (removed) return 0;
  Running running(activeCalls);
  return Filter(message, a, b);
}

intptr_t CDemoInstance::Filter(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      // b packs x in the low 16 bits and y in the high ones: b = 0x00C80064 gives x 100 and y 200.
      x = int32_t(b) & 0xFFFF;
      y = int32_t(b) >> 16;
      return binding.Send(message, a, b);
    case WM_SIZE:
      width = int32_t(b) & 0xFFFF;
      height = int32_t(b) >> 16;
      return binding.Send(message, a, b);
    case DemoMsgCreate:
    case DemoMsgDestroy:
      return binding.Send(message, a, b);
    case DemoMsgActivate:
      if (a == 0) {
        if (inactive) return 1;
        if (binding.Send(message, a, b) == 0)
          inactive = 1;
        else
          refusedDeactivation = true;
        return inactive;
      }
      if (a == 1) {
        if (!inactive) {
          // An active instance stays active, whatever it answers.
          if (refusedDeactivation) binding.Send(message, a, b);
          refusedDeactivation = false;
          return 0;
        }
        inactive = binding.Send(message, a, b) != 0;
        return inactive;
      }
      return inactive;
    default:
      break;
  }
  if (inactive) return 0;
  if (message == WM_PAINT) {
    if (Frame.pixels) binding.Draw(Frame.pixels, Frame.Rows());
    return 1;
  }
  return binding.Send(message, a, b);
}

void CDemoInstance::Destroy() {
  Running running(activeCalls);
  if (!inactive) binding.Send(WM_DESTROY, 0, 0);
  binding.Unbind();
}
