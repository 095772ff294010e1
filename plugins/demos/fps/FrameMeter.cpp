// fps: a small meter of the share of time spent rendering sound, the frame
// rate and the last frame's length, with the date and time above it,
// refreshed once a second.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "DemoClass.h"
#include "DemoPluginApi.h"
#include "base/TextCopy.h"
#include "plugins/demos/common/FrameView.h"
#include "plugins/demos/common/TextFit.h"

namespace {

CallBackTable* Host = nullptr;

struct FrameMeterState {
  int32_t x = 0, y = 0;
  int32_t compact = 0;
  char dateText[1024] = {};
  int32_t accumulated = 0;
  int32_t lastRenderTime = 0;
  int32_t usePercent = 0;

  // The class gives no name and keeps nothing but the services table.
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t) {
    if (message != DemoMsgSetCallBack) return 1;
    Host = reinterpret_cast<CallBackTable*>(a);
    return 0;
  }
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

// ctime's text of now in local time, ASCII letters upper-cased.
void DateLine(char* out, size_t size) {
  const std::time_t now = std::time(nullptr);
  char buffer[64] = {};
  std::tm local{};
  if (!localtime_r(&now, &local) || !asctime_r(&local, buffer)) buffer[0] = 0;
  for (char* p = buffer; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  CopyWholeChars(out, size, buffer);
}

void Draw(FrameMeterState& s, const DemoSurface* surface) {
  const FrameStats* stats = Host ? Host->frameStats : nullptr;
  // Tick differences wrap with the 32-bit tick count.
  const int32_t elapsed = stats ? int32_t(uint32_t(stats->tick) - uint32_t(stats->previousTick)) : 0;
  if (!s.compact) {
    s.accumulated += elapsed;
    if (s.accumulated >= 1000) {
      const int32_t t = Host && Host->GetRenderTime ? Host->GetRenderTime() : 0;
      s.usePercent = int32_t((int64_t(t) - s.lastRenderTime) * 100 / s.accumulated);
      s.lastRenderTime = t;
      s.accumulated %= 1000;
      DateLine(s.dateText, sizeof s.dateText);
    }
  }
  const FrameView view = FrameView::From(surface, Host);
  char text[64];
  std::snprintf(text, sizeof text, "USE%3d%%/%3dFPS(%03dMSEC)", s.usePercent,
                stats ? stats->framesPerSecond : 0, elapsed);
  PutTextFitted(Host, view, s.x, s.y + 6, text, 0);
  if (!s.compact) PutTextFitted(Host, view, s.x, s.y, s.dateText, 0);
}

intptr_t FrameMeterState::Proc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      x = LowWord(b), y = HighWord(b);
      return 0;
    case DemoMsgDraw:
      Draw(*this, reinterpret_cast<const DemoSurface*>(a));
      return 0;
    case DemoMsgActivate:
      // Refused: the meter stays active and only switches its compact form.
      compact = a == 0 ? 1 : 0;
      return 1;
    default:
      return 0;
  }
}

constexpr DemoMessageProc FrameMeterProc = TDemoClass<FrameMeterState>::Proc;

const DemoInfo FrameMeterInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "Default FPS Viewer",
    .author = "qrt",
    .description = "",
    .width = 120,
    .height = 12,
    .params = {},
    .messageProc = FrameMeterProc,
    .next = nullptr,
    .reserved = {},
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &FrameMeterInfo; }
