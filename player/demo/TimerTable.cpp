/*
 * Keeps the window's timer entries. AddTimer takes the first free entry and starts its platform
 * timer. Tick runs the callback, through its runner when one was given. KillTimer stops the
 * platform timer and frees the entry. Each start and stop moves the entry's generation on, which
 * lets Tick tell the timer that ran from one started in the same entry during its callback.
 */
#include "player/demo/TimerTable.h"

CTimerTable::~CTimerTable() {
  for (int32_t id = 1; id <= Capacity; ++id) KillTimer(id);
}

int32_t CTimerTable::AddTimer(WindowTimerProc callback, int32_t ms, void* user, ITimerRunner* runner,
                              void* owner) {
  if (!callback) return 0;
  for (int32_t i = 0; i < Capacity; ++i) {
    Timer& t = timers_[size_t(i)];
    if (t.callback) continue;
    // One platform timer per entry: its ticks run this entry only.
    if (!start_(i + 1, ms)) return 0;
    t = Timer{callback, user, runner, owner, ms, t.generation + 1};
    return i + 1;
  }
  return 0;
}

int32_t CTimerTable::KillTimer(int32_t id) {
  if (id < 1 || id > Capacity || !timers_[size_t(id - 1)].callback) return 0;
  stop_(id);
  Timer& t = timers_[size_t(id - 1)];
  t = Timer{nullptr, nullptr, nullptr, nullptr, 0, t.generation + 1};
  return 1;
}

int32_t CTimerTable::RemoveTimer(WindowTimerProc callback, const ITimerRunner* runner) {
  for (int32_t i = 0; i < Capacity; ++i) {
    const Timer& t = timers_[size_t(i)];
    // A null callback matches nothing, not even the free entries, whose callback is null too.
    if (callback && t.callback == callback && t.runner == runner) return KillTimer(i + 1);
  }
  return 0;
}

void CTimerTable::KillTimersIf(const std::function<bool(const Timer&)>& which) {
  for (int32_t i = 0; i < Capacity; ++i)
    if (timers_[size_t(i)].callback && which(timers_[size_t(i)])) KillTimer(i + 1);
}

const CTimerTable::Timer* CTimerTable::Find(int32_t id) const {
  if (id < 1 || id > Capacity || !timers_[size_t(id - 1)].callback) return nullptr;
  return &timers_[size_t(id - 1)];
}

int32_t CTimerTable::Running() const {
  int32_t n = 0;
  for (const Timer& t : timers_) n += t.callback != nullptr;
  return n;
}

void CTimerTable::Tick(int32_t id) {
  if (id < 1 || id > Capacity) return;
  Timer& t = timers_[size_t(id - 1)];
  if (!t.callback) return;
  // The callback may stop its timer, or stop it and start another in the
  // same entry: only the timer that ran ends here.
  const Timer ran = t;
  const int32_t keep =
      ran.runner ? ran.runner->RunTimer(ran.callback, ran.user, ran.owner) : ran.callback(ran.user);
  // Example: the entry runs at generation 4 and its callback answers 0 after stopping its timer
  // (5) and starting a new one in the same entry (6). Since 6 differs from 4, the new timer keeps
  // running.
  if (!keep && t.callback && t.generation == ran.generation) KillTimer(id);
}
