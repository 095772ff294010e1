#pragma once
// Periodic timers on threads of their own, for the MIDI backends: each
// calls its routine at fixed deadlines every period (no drift) until it is
// stopped; stopping joins the thread. Each backend keeps its own timers,
// with ids of their own.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/midi/MidiOutSystem.h"

class MidiTimers {
 public:
  MidiTimers() = default;
  // Stops the timers still running.
  ~MidiTimers();
  MidiTimers(const MidiTimers&) = delete;
  MidiTimers& operator=(const MidiTimers&) = delete;

  // The new timer's id, 0 for a period below 1 ms or no routine.
  int32_t Start(int periodMs, MidiTimerProc proc, void* context);
  void Stop(int32_t id);

 private:
  struct Timer {
    std::atomic<int32_t> stop{0};
    std::thread thread;
  };
  std::mutex lock_;
  std::map<int32_t, std::unique_ptr<Timer>> timers_;
  int32_t nextId_ = 1;
};

// A backend whose timers are MidiTimers of its own.
class TimedMidiOutSystem : public IMidiOutSystem {
 public:
  int32_t StartTimer(int periodMs, MidiTimerProc proc, void* context) final {
    return timers_.Start(periodMs, proc, context);
  }
  void StopTimer(int32_t id) final { timers_.Stop(id); }

 private:
  MidiTimers timers_;
};
