#pragma once
// MIDI output: a port that takes MIDI short messages and the periodic timer
// that sends a queue's messages. Backends: the ALSA sequencer (a client with
// one output port that other programs connect to) and a null backend that
// opens nothing. Tests use a recording fake
// (tests/support/platform/FakeMidiOut.h).
#include <cstdint>

class IMidiPort {
 public:
  virtual ~IMidiPort() = default;
  // message: status in bits 0..7, first data byte in bits 8..15, second in
  // bits 16..23. Errors are ignored.
  virtual void SendShort(uint32_t message) = 0;
};

using MidiTimerProc = void (*)(void* context);

class IMidiOutSystem {
 public:
  virtual ~IMidiOutSystem() = default;
  // Opens output device deviceId; null when it cannot be opened. The port
  // stays the system's until ClosePort.
  virtual IMidiPort* OpenPort(int deviceId) = 0;
  virtual void ClosePort(IMidiPort* port) = 0;
  // A periodic timer calling proc(context) every periodMs milliseconds on a
  // thread of its own; its id, or 0 when none could be started.
  virtual int32_t StartTimer(int periodMs, MidiTimerProc proc, void* context) = 0;
  // Stops the timer; returns after a call in progress has ended.
  virtual void StopTimer(int32_t id) = 0;
};

// Opens nothing; its timer runs (the player's backend set chooses it
// headless).
IMidiOutSystem& NullMidiOutSystem();
// The ALSA sequencer backend (opens fail when there is no sequencer).
IMidiOutSystem& AlsaMidiOutSystem();
