/*
 * Runs the selector class's message procedure and the one probe timer that every selector shares.
 * Every class message other than static create and destroy stores the host table and refreshes the
 * command queue. Static create starts the shared sprite sheet through a ClassStarts counter, and
 * static destroy ends it. Each new selector joins Live, and Destroy takes it out again. Each timer
 * tick walks Live round robin from NextServed and gives probing slices until the shared budget is
 * spent. Find accepts a handle only while it is still in Live.
 */
#include "SelectorClass.h"

#include <algorithm>
#include <new>
#include <vector>

#include "CCommandQueue.h"
#include "CSoundDevice.h"
#include "DemoClass.h"
#include "DemoPluginApi.h"
#include "DisplayText.h"
#include "FileSelector.h"
#include "SelectorHost.h"
#include "plugins/demos/common/ClassStarts.h"
#include "plugins/demos/common/SpriteSheet.h"
#include "plugins/demos/common/TextFit.h"

namespace selector {

// Null until the first class message that carries the table; every helper below checks it before
// use.
CallBackTable* Host = nullptr;
CCommandQueue* Queue = nullptr;

namespace {

// ClassStart refuses, returning 0, for a host whose hostVersion is below this.
constexpr intptr_t MinHostVersion = 43520;
constexpr int32_t SpriteCount = 8;
constexpr int32_t RowWords = 11;
// Passed with Table to StartSpriteSheet as 33 words each; the static_assert in ClassStart keeps
// their sizes equal.
constexpr int32_t SpriteRows[][RowWords] = {{0, 0, 0, 0, 180, 8, 0, 0, 0, 0, 0},
                                            {1, 0, 0, 16, 430, 8, 0, 0, 0, 0, 0},
                                            {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
int32_t Table[3][RowWords];
SpriteArray* Sprites = nullptr;
// One library in two slots starts the class twice: one sheet, one probe
// timer and one text converter serve both.
ClassStarts Starts;

// Selectors alive now, in creation order; the timer walks it and Find checks handles against it.
std::vector<FileSelector*> Live;
// Where the next tick begins its walk, so one selector that uses up a tick cannot starve those
// after it; it may equal Live.size(), and the modulo in ProbeTimerProc folds it back.
size_t NextServed = 0;
bool TimerRunning = false;
// A tick that arrives while another is running returns 1 at once, leaving the timer on.
bool Busy = false;

int32_t ClassStart() {
  // Fails the class start before Starts is touched.
  if (!Host || Host->hostVersion < MinHostVersion) return 0;
  static_assert(sizeof Table == sizeof SpriteRows);
  return Starts.Start([] {
    Sprites = StartSpriteSheet(Host, "browsel.bmp", 16, SpriteCount, &SpriteRows[0][0], &Table[0][0],
                               sizeof Table / sizeof(int32_t));
    return Sprites != nullptr;
  });
}

// TimerRunning is cleared even without a StopTimer entry, so StartProbe can try again later.
void StopProbeTimer() {
  if (TimerRunning && Host && Host->StopTimer) Host->StopTimer(ProbeTimerProc);
  TimerRunning = false;
}

// Undoes only what a start did, at the end of the last.
void ClassEnd() {
  Starts.End([] {
    StopProbeTimer();
    ReleaseDisplayText();
    EndSpriteSheet(Host, Sprites);
  });
}

// The selector leaves Live before it is deleted, so the timer never reaches a freed pointer; when
// the last one goes, the timer stops.
void Destroy(FileSelector* s) {
  Live.erase(std::remove(Live.begin(), Live.end(), s), Live.end());
  if (Live.empty()) StopProbeTimer();
  delete s;
}

}  // namespace

SpriteArray* HeaderSprites() { return Sprites; }

// A negative index, such as an unplaced widget's -1, gives null without asking the host.
CDemoInstance* Instance(int32_t index) {
  return index >= 0 && Host && Host->GetDemo ? Host->GetDemo(index) : nullptr;
}

intptr_t SendTo(int32_t index, int32_t message, intptr_t a, intptr_t b) {
  CDemoInstance* instance = Instance(index);
  return instance && Host->SendDemoMessage ? Host->SendDemoMessage(instance, message, a, b) : 0;
}

// The first message sets only the range and page; the position follows through SetScrollPos. A
// negative page becomes 0 because nPage is unsigned. Example: 30 items, 10 rows, cursor 5 give
// range 0 to 30, page 10, position 5.
void UpdateScrollBar(int32_t index, int32_t maximum, int32_t page, int32_t position) {
  if (index < 0) return;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMin = 0;
  info.nMax = maximum;
  info.nPage = uint32_t(std::max(page, 0));
  SendTo(index, SBM_SETSCROLLINFO, 1, reinterpret_cast<intptr_t>(&info));
  SetScrollPos(index, position);
}

void SetScrollPos(int32_t index, int32_t position) { SendTo(index, SBM_SETPOS, position, 1); }

CSoundDevice* LiveDevice() {
  if (!Queue) return nullptr;
  ILiveDevice* device = Queue->GetLiveDevice();
  return device;
}

void ShowStatusMessage(const char* text) {
  if (!Host || !Host->FindDemo || !Host->SendDemoMessage) return;
  if (CDemoInstance* line = Host->FindDemo("@STATUSMESSAGE", 0))
    Host->SendDemoMessage(line, DemoMsgStatusMessage, reinterpret_cast<intptr_t>(text), 0);
}

bool CtrlDown() { return (GetKeyState(VK_CONTROL) & KeyStateDown) != 0; }

// TimerRunning becomes true only when the host's StartTimer returns nonzero.
void StartProbe() {
  if (TimerRunning || !Host || !Host->StartTimer) return;
  TimerRunning = Host->StartTimer(ProbeTimerProc, ProbeIntervalMs, nullptr) != 0;
}

bool ProbeTimerRunning() { return TimerRunning; }
int32_t LiveSelectorCount() { return int32_t(Live.size()); }

// Visits each selector at most once per tick, starting at NextServed. A slice that leaves work, or
// a tick that runs past ProbeBudgetMs, ends the walk. Example: 3 selectors and NextServed 1 give
// the order 1, 2, 0; if 2 overruns, NextServed becomes 3, which folds to 0 on the next tick.
// Returning 1 keeps the timer, 0 ends it.
extern "C" int32_t ProbeTimerProc(void*) {
  if (Busy) return 1;
  Busy = true;
  const uint32_t start = GetTickCount();
  bool more = false;
  const size_t n = Live.size();
  // Checks the current size as well, so the index stays in range if Live shrinks during the loop.
  for (size_t k = 0; k < n && k < Live.size(); ++k) {
    const size_t i = (NextServed + k) % Live.size();
    FileSelector* s = Live[i];
    if (!s->NeedsProbe()) continue;
    if (s->ProbeSlice(start, ProbeBudgetMs) || GetTickCount() - start > ProbeBudgetMs) {
      // The next tick begins with the one after it.
      NextServed = i + 1;
      more = true;
      break;
    }
  }
  // Without a break, the timer stays on only if some selector still reports entries to probe.
  if (!more)
    for (FileSelector* s : Live) more = more || s->NeedsProbe();
  Busy = false;
  // Cleared here so that the next StartProbe starts the host timer again.
  if (!more) TimerRunning = false;
  return more ? 1 : 0;
}

namespace {

// Only a live selector's handle reaches its instance; a stale one gets 0.
struct SelectorClass {
  using Instance = FileSelector;
  static constexpr const char* ClassName = "FILESELECTOR";
  static constexpr intptr_t DestroyAnswer = 1;
  // Any message other than static create and destroy carries the host table in a.
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t) {
    switch (message) {
      case DemoMsgStaticCreate:
        return ClassStart();
      case DemoMsgStaticDestroy:
        ClassEnd();
        return 1;
      default:
        Host = reinterpret_cast<CallBackTable*>(a);
        Queue = Host && Host->GetCommandQueue ? Host->GetCommandQueue() : nullptr;
        return 1;
    }
  }
  // A failed allocation returns null and adds nothing to Live.
  static FileSelector* New() {
    FileSelector* s = new (std::nothrow) FileSelector();
    if (s) Live.push_back(s);
    return s;
  }
  static void Delete(FileSelector* s) { Destroy(s); }
  // The handle is only compared as a pointer against Live before it is used, so a deleted
  // selector's handle gives null.
  static FileSelector* Find(void* handle) {
    auto* s = static_cast<FileSelector*>(handle);
    return std::find(Live.begin(), Live.end(), s) == Live.end() ? nullptr : s;
  }
};

}  // namespace

extern "C" intptr_t FileSelectorProc(void* instance, int32_t message, intptr_t a, intptr_t b) {
  return TDemoClass<SelectorClass>::Proc(instance, message, a, b);
}

}  // namespace selector
