// Every demo library: its class records as designed, class end without a
// start (with no table, and with a table whose palette must stay as it
// is), loading through the demo manager, and one library in two slots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "DemoPluginTest.h"

namespace {

struct Record {
  const char* library;
  int chainIndex;
  const char* title;
  const char* author;
  int32_t kind, width, height;
};

const Record Records[] = {
    {"scp", 0, "ScopeWave - Spectrum", "dorvesta", 0, 0, 0},
    {"scp", 1, "ScopeWave - Oscillo", "dorvesta", 0, 0, 0},
    {"specbars", 0, "Specbars Demo", "ORB_Hollow", 1539, 320, 200},
    {"ripple", 0, "Water Demo", "ORB_Hollow", 257, 640, 464},
    {"burrow", 0, "Tunnel Demo", "ORB_Hollow", 1538, 640, 464},
    {"exemplar", 0, "Trip?", "qrt", 256, 320, 480},
    {"fps", 0, "Default FPS Viewer", "qrt", 0, 120, 12},
    {"statusline", 0, "default Status Message", "dorvesta", 0, 640, 10},
    {"trackview", 0, "default Status Viewer", "dorvesta", 0, 640, 400},
};

const DemoInfo* Info(const char* library, int chainIndex) {
  void* handle = dlopen(demos::Library(library).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  auto getInfo = reinterpret_cast<PluginGetInfoFn>(dlsym(handle, "GetInfo"));
  const auto* info = getInfo ? static_cast<const DemoInfo*>(getInfo(0)) : nullptr;
  for (int i = 0; info && i < chainIndex; ++i) info = info->next;
  return info;
}

TEST(DemoLibraries, ClassRecords) {
  for (const Record& r : Records) {
    SCOPED_TRACE(r.title);
    const DemoInfo* info = Info(r.library, r.chainIndex);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->size, 120);
    EXPECT_STREQ(info->title, r.title);
    EXPECT_STREQ(info->author, r.author);
    EXPECT_EQ(info->kind, r.kind);
    EXPECT_EQ(info->width, r.width);
    EXPECT_EQ(info->height, r.height);
    // Only the status viewer reads the engine's records.
    EXPECT_EQ(info->flags, std::strcmp(r.library, "trackview") == 0 ? 0x1Fu : 0u);
    EXPECT_NE(info->messageProc, nullptr);
    if (std::strcmp(r.library, "scp") != 0 || r.chainIndex == 1) {
      EXPECT_EQ(info->next, nullptr);
    }
  }
}

TEST(DemoLibraries, ClassEndWithoutStartChangesNothing) {
  for (const Record& r : Records) {
    SCOPED_TRACE(r.title);
    const DemoInfo* info = Info(r.library, r.chainIndex);
    ASSERT_NE(info, nullptr);
    info->messageProc(nullptr, DemoMsgStaticDestroy, 0, 0);
    uint8_t palette[1024];
    std::memset(palette, 0x33, sizeof palette);
    CallBackTable table{};
    table.palette = palette;
    info->messageProc(nullptr, DemoMsgSetCallBack, reinterpret_cast<intptr_t>(&table), 0);
    info->messageProc(nullptr, DemoMsgStaticDestroy, 0, 0);
    for (uint8_t v : palette) ASSERT_EQ(v, 0x33);
    // Messages to no instance are answered without touching one.
    for (int32_t message :
         {int32_t(DemoMsgDraw), int32_t(WM_KEYDOWN), int32_t(WM_MOVE), int32_t(DemoMsgShow)})
      info->messageProc(nullptr, message, 0, 0);
  }
}

TEST(DemoLibraries, EachLoadsThroughTheManager) {
  demos::Bench b;
  for (const char* library :
       {"scp", "specbars", "ripple", "burrow", "exemplar", "fps", "statusline", "trackview"}) {
    const int32_t slot = b.Load(library);
    EXPECT_GE(slot, 0) << library;
    EXPECT_GE(b.Put(slot, 0, 0), 0) << library;
  }
  b.h.Frame();
}

// A skin may load one library into two slots, so the class starts twice in
// one library: instances of both slots draw as one slot's instance does,
// the one left draws on when the other slot goes, the palette comes back
// as it was, and nothing the starts made stays allocated when both went.
TEST(DemoLibraries, OneLibraryInTwoSlots) {
  for (const char* library : {"browsel", "statusline", "trackview", "ripple", "burrow", "specbars"}) {
    std::vector<std::vector<uint8_t>> alone;  // one slot's instance, frame by frame
    {
      demos::Bench one;
      const int32_t slot = one.Load(library);
      ASSERT_GE(slot, 0) << library;
      ASSERT_GE(one.Put(slot, 0, 0), 0) << library;
      for (int frame = 0; frame < 3; ++frame) {
        one.h.Frame();
        alone.push_back(one.h.output.Picture());
      }
    }
    demos::Bench b;
    const std::vector<uint8_t> palette = b.h.output.Palette();
    const int32_t first = b.Load(library), second = b.Load(library);
    ASSERT_GE(first, 0) << library;
    ASSERT_GE(second, 0) << library;
    ASSERT_GE(b.Put(first, 0, 0), 0) << library;
    ASSERT_GE(b.Put(second, 0, 0), 0) << library;
    for (int frame = 0; frame < 2; ++frame) {
      b.h.Frame();
      EXPECT_EQ(b.h.output.Picture(), alone[size_t(frame)]) << library << " frame " << frame;
    }
    b.h.manager.EmptySlot(first);
    b.h.Frame();
    EXPECT_EQ(b.h.output.Picture(), alone[2]) << library << " after the first slot went";
    b.h.manager.EmptySlot(second);
    EXPECT_EQ(b.h.output.Palette(), palette) << library;
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << library;
#endif
  }
}

}  // namespace
