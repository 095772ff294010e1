#pragma once
// A recording MIDI backend for tests: ports record every message, and the
// timer runs only when the test ticks it.
#include <cstdint>
#include <vector>

#include "platform/midi/MidiOutSystem.h"

class FakeMidiOutSystem final : public IMidiOutSystem {
 public:
  struct Sent {
    int32_t tick;  // timer ticks run before the message was sent
    uint32_t message;
  };

  IMidiPort* OpenPort(int deviceId) override;
  void ClosePort(IMidiPort* port) override;
  int32_t StartTimer(int periodMs, MidiTimerProc proc, void* context) override;
  void StopTimer(int32_t id) override;

  // Runs the timer routine n times (nothing when no timer runs).
  void Tick(int n = 1);

  bool refuseOpen = false;  // OpenPort fails
  int opened = 0, closed = 0, timersStarted = 0, timersStopped = 0;
  int lastDevice = -1;  // the device of the last OpenPort
  int periodMs = 0;
  int32_t ticks = 0;
  std::vector<Sent> sent;

 private:
  class Port;
  MidiTimerProc proc_ = nullptr;
  void* context_ = nullptr;
};
