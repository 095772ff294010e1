/*
 * Implements IWindowHost for tests by recording calls into public vectors and driving the timer
 * table by hand. The tick clock is a file-wide atomic read through FakeTickSource. The constructor
 * installs it and the destructor removes it, so SetTicks is static and moves the clock for every
 * host at once.
 */
#include "support/FakeWindowHost.h"

#include <atomic>

#include "platform/clock/TickClock.h"
#include "platform/keyboard/KeyTable.h"
#include "player/screen/CScreen.h"

namespace tolvtest {

namespace {
// Shared by all hosts; each constructor puts it back to 0.
std::atomic<uint32_t> FakeTicks{0};
uint32_t FakeTickSource() { return FakeTicks.load(); }
}  // namespace

FakeWindowHost::FakeWindowHost() {
  ResetKeyTable();
  FakeTicks.store(0);
  SetTickSource(FakeTickSource);
}

FakeWindowHost::~FakeWindowHost() {
  ResetKeyTable();
  SetTickSource(nullptr);
}

int32_t FakeWindowHost::PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) {
  posted.push_back({message, wParam, lParam});
  return 1;
}

bool FakeWindowHost::GetCursorPos(int32_t* x, int32_t* y) {
  if (x) *x = cursorX;
  if (y) *y = cursorY;
  return true;
}

int32_t FakeWindowHost::MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t repaint) {
  moves.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                  std::to_string(height) + " " + std::to_string(repaint));
  return 1;
}

void FakeWindowHost::SetScreenPalette(const uint8_t* palette) {
  ++palettes;
  // Counted even when no screen is set.
  if (screen) screen->SetPalette(palette);
}

void FakeWindowHost::ErrorBox(const char* text, const char* caption) {
  errors.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
}

int FakeWindowHost::RunTimers(int32_t ms) {
  struct Due {
    int32_t id;
    uint32_t generation;
  };
  // Snapshot first: only timers running now are considered, each with its generation, so a timer
  // started by a callback waits for the next pass.
  std::vector<Due> due;
  for (int32_t id = 1; id <= CTimerTable::Capacity; ++id)
    if (const CTimerTable::Timer* t = timers_.Find(id); t && (ms == 0 || t->ms == ms))
      due.push_back({id, t->generation});
  int calls = 0;
  for (const Due& d : due) {
    // A callback may stop or start timers, this one included.
    const CTimerTable::Timer* t = timers_.Find(d.id);
    // A missing timer was stopped, and a changed generation means the id now belongs to a new
    // timer, so either case is skipped.
    if (!t || t->generation != d.generation) continue;
    ++calls;
    timers_.Tick(d.id);
  }
  return calls;
}

int FakeWindowHost::TimerCount() const { return timers_.Running(); }

void FakeWindowHost::SetKey(int32_t key, bool down) { SetKeyDown(key, down); }

void FakeWindowHost::SetTicks(uint32_t ms) { FakeTicks.store(ms); }

}  // namespace tolvtest
