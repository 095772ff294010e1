// The skin reader: any file loads (twice, so that the first skin is torn
// down), and whatever its lines ask for stays inside the demo manager. The
// libraries it may name are stand-ins in memory ("a.demoplug" with two
// chained classes, "b.demoplug" with one), so no file is ever loaded; every
// library opened is closed again once the manager is gone.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FileFuzz.h"
#include "WinNumbers.h"
#include "player/demo/DemoManager.h"
#include "support/platform/FakeLibraries.h"

namespace {

intptr_t Proc(void* instance, int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case DemoMsgStaticCreate:
      return 1;
    case DemoMsgGetName:
      if (a && b > 0) *reinterpret_cast<char*>(a) = instance ? 'I' : 'C';
      return 1;
    case DemoMsgCreate:
      return reinterpret_cast<intptr_t>(new int(0));
    case DemoMsgDestroy:
      delete static_cast<int*>(instance);
      return 0;
    default:
      return 0;
  }
}

const DemoInfo Second = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "second",
    .author = "fuzz",
    .description = "",
    .width = 640,
    .height = 16,
    .params = {{0, 10, 20}, {}, {}},
    .messageProc = Proc,
    .next = nullptr,
    .reserved = {},
};
const DemoInfo First = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "first",
    .author = "fuzz",
    .description = "",
    .width = 32,
    .height = 32,
    .params = {},
    .messageProc = Proc,
    .next = &Second,
    .reserved = {},
};
const DemoInfo Alone = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = DemoFlagGuestAtEnd,
    .kind = 0,
    .title = "alone",
    .author = "fuzz",
    .description = "",
    .width = -1,
    .height = -1,
    .params = {},
    .messageProc = Proc,
    .next = nullptr,
    .reserved = {},
};
extern "C" const void* GetFirst(int32_t) { return &First; }
extern "C" const void* GetAlone(int32_t) { return &Alone; }

class QuietWindow : public IWindowHost {
 public:
  CTimerTable& Timers() override { return timers; }
  void* GetMainWindow() override { return this; }
  int32_t PostMessage(int32_t, intptr_t, intptr_t) override { return 1; }
  bool GetCursorPos(int32_t*, int32_t*) override { return false; }
  int32_t MoveWindow(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 1; }
  void SetScreenPalette(const uint8_t*) override {}
  void ErrorBox(const char*, const char*) override { ++errors; }
  // Timers start and never tick.
  CTimerTable timers{[](int32_t, int32_t) { return true; }, [](int32_t) {}};
  int errors = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeLibraries* libraries = [] {
    auto* fakes = new FakeLibraries;
    for (const char* dir : {"./", ""}) {
      fakes->Add(std::string(dir) + "a.demoplug", {{"GetInfo", reinterpret_cast<void*>(&GetFirst)}});
      fakes->Add(std::string(dir) + "b.demoplug", {{"GetInfo", reinterpret_cast<void*>(&GetAlone)}});
    }
    return fakes;
  }();
  const std::string path = FuzzFile("in.skin", data, size);
  InFuzzScratch scratch;
  {
    QuietWindow window;
    CDemoManager manager(&window, *libraries);
    manager.RegisterBuiltin(0, &Alone);
    manager.RegisterBuiltin(3, &First);
    for (int pass = 0; pass < 2; ++pass) {
      if (manager.LoadSkin(path.c_str()) != 1) std::abort();
      if (manager.List().Count() > manager.List().Capacity()) std::abort();
      // The registrations the skin made, and the guest place it reserved.
      for (int32_t key : {int32_t('F'), VK_DECIMAL, int32_t('P'), VK_NUMPAD0, VK_DECIMAL})
        manager.OnKeyDown(key, 0);
      manager.LoadGuestDemo("b.demoplug");
      manager.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, 5 | 5 << 16);
    }
  }
  if (libraries->TotalOpens() != libraries->TotalCloses()) std::abort();
  return 0;
}
