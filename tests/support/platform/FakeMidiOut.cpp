/*
 * Records MIDI output and drives the timer by hand. Each port appends its messages to the owner's
 * sent list, stamped with the current tick count. Tick calls the stored timer routine and advances
 * ticks after each call.
 */
#include "support/platform/FakeMidiOut.h"

class FakeMidiOutSystem::Port final : public IMidiPort {
 public:
  explicit Port(FakeMidiOutSystem& owner) : owner_(owner) {}
  void SendShort(uint32_t message) override { owner_.sent.push_back({owner_.ticks, message}); }

 private:
  FakeMidiOutSystem& owner_;
};

IMidiPort* FakeMidiOutSystem::OpenPort(int deviceId) {
  lastDevice = deviceId;
  if (refuseOpen) return nullptr;
  ++opened;
  // The caller holds the port until ClosePort deletes it.
  return new Port(*this);
}

void FakeMidiOutSystem::ClosePort(IMidiPort* port) {
  ++closed;
  delete port;
}

int32_t FakeMidiOutSystem::StartTimer(int period, MidiTimerProc proc, void* context) {
  ++timersStarted;
  periodMs = period;
  proc_ = proc;
  context_ = context;
  return 1;
}

void FakeMidiOutSystem::StopTimer(int32_t) {
  ++timersStopped;
  proc_ = nullptr;
  context_ = nullptr;
}

void FakeMidiOutSystem::Tick(int n) {
  // Stops early if the routine stops the timer during a tick, though that tick is still counted.
  for (int i = 0; i < n && proc_; ++i) {
    proc_(context_);
    ++ticks;
  }
}
