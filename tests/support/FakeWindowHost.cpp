#include "support/FakeWindowHost.h"

#include <atomic>

#include "platform/clock/TickClock.h"
#include "platform/keyboard/KeyTable.h"
#include "player/screen/CScreen.h"

namespace tolvtest {

namespace {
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

int32_t FakeWindowHost::AddTimer(WindowTimerProc callback, int32_t ms, void* user) {
  if (!callback) return 0;
  timers_.push_back({nextId_, callback, user, ms});
  return nextId_++;
}

int32_t FakeWindowHost::KillTimer(int32_t id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it)
    if (it->id == id) {
      timers_.erase(it);
      return 1;
    }
  return 0;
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
  if (screen) screen->SetPalette(palette);
}

void FakeWindowHost::ErrorBox(const char* text, const char* caption) {
  errors.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
}

int FakeWindowHost::RunTimers(int32_t ms) {
  std::vector<int32_t> ids;
  for (const Timer& timer : timers_)
    if (ms == 0 || timer.ms == ms) ids.push_back(timer.id);
  int calls = 0;
  for (int32_t id : ids) {
    // A callback may stop or start timers, this one included.
    const Timer* timer = nullptr;
    for (const Timer& t : timers_)
      if (t.id == id) timer = &t;
    if (!timer) continue;
    const Timer copy = *timer;
    ++calls;
    if (copy.callback(copy.user) == 0) KillTimer(id);
  }
  return calls;
}

int FakeWindowHost::TimerCount() const { return int(timers_.size()); }

int32_t FakeWindowHost::TimerInterval(int32_t id) const {
  for (const Timer& timer : timers_)
    if (timer.id == id) return timer.ms;
  return 0;
}

void FakeWindowHost::SetKey(int32_t key, bool down) { SetKeyDown(key, down); }

void FakeWindowHost::SetTicks(uint32_t ms) { FakeTicks.store(ms); }

}  // namespace tolvtest
