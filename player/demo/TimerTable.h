#pragma once
// The window's timers: one table of 64 entries, each run by a platform
// timer of its own (the entry's id, 1 ... 64), for the demo manager's tick
// and the plug-ins' timers. A timer started with a runner has its callback
// run through it (the demo manager keeps the callback's library loaded and
// its instances alive meanwhile). Window thread only.
#include <array>
#include <cstdint>
#include <functional>

extern "C" {
// A timer callback: non-zero keeps the timer running, 0 ends it.
typedef int32_t (*WindowTimerProc)(void* user);
}

// Runs the callbacks of the timers started with it; owner is what the
// timer was started with.
class ITimerRunner {
 public:
  virtual int32_t RunTimer(WindowTimerProc callback, void* user, void* owner) = 0;

 protected:
  ~ITimerRunner() = default;
};

class CTimerTable {
 public:
  static constexpr int32_t Capacity = 64;
  // Starts the platform timer of an entry (false: it cannot run) and stops it.
  using StartTimer = std::function<bool(int32_t id, int32_t ms)>;
  using StopTimer = std::function<void(int32_t id)>;

  struct Timer {
    WindowTimerProc callback = nullptr;  // null: the entry is free
    void* user = nullptr;
    ITimerRunner* runner = nullptr;
    void* owner = nullptr;
    int32_t ms = 0;
    uint32_t generation = 0;  // moves on whenever the entry starts or stops
  };

  CTimerTable(StartTimer start, StopTimer stop) : start_(std::move(start)), stop_(std::move(stop)) {}
  // Stops every timer still running.
  ~CTimerTable();
  CTimerTable(const CTimerTable&) = delete;
  CTimerTable& operator=(const CTimerTable&) = delete;

  // Calls callback (user) about every ms milliseconds until it answers 0
  // or is stopped: the id of the first free entry, 0 when none is free or
  // its platform timer cannot start. Ids are not reused while the timer
  // runs.
  int32_t AddTimer(WindowTimerProc callback, int32_t ms, void* user, ITimerRunner* runner = nullptr,
                   void* owner = nullptr);
  // Stops the timer of that id (also from inside its own callback); 1 when
  // one was running.
  int32_t KillTimer(int32_t id);
  // Stops the first timer of that callback started with that runner: 1, or
  // 0 when none ran.
  int32_t RemoveTimer(WindowTimerProc callback, const ITimerRunner* runner = nullptr);
  // Stops every timer that which picks.
  void KillTimersIf(const std::function<bool(const Timer&)>& which);
  // The timer of that id, null when it does not run.
  const Timer* Find(int32_t id) const;
  int32_t Running() const;

  // A tick of the timer of that id: its callback runs; one that answers 0
  // ends, unless it was stopped, or stopped and started again, meanwhile.
  void Tick(int32_t id);

 private:
  StartTimer start_;
  StopTimer stop_;
  std::array<Timer, Capacity> timers_{};
};
