// The SDL backend's tray icon without a display (SDL's dummy video): the
// icon registers on a private session bus, clicks from the tray host come
// out of GetMessage as the tray message, and there is one icon at a time.
#include <gtest/gtest.h>

#include <cstdlib>

#include "WinNumbers.h"
#include "platform/window/SdlWindowSystem.h"
#include "support/FakeTrayWatcher.h"
#include "support/PrivateSessionBus.h"

namespace {

using tolvtest::FakeTrayWatcher;
using tolvtest::PrivateSessionBus;

constexpr int32_t TrayMessage = 1312;

// The next tray message the window thread takes (0 message when none
// came among the first few).
WindowMessage NextTrayMessage(IWindowSystem& system) {
  WindowMessage m;
  int32_t code = 0;
  for (int i = 0; i < 100 && system.GetMessage(m, &code); ++i)
    if (m.message == TrayMessage) return m;
  return {};
}

TEST(SdlTrayThread, ClicksOnTheIconArriveAsTrayMessages) {
  PrivateSessionBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no private session bus: " << bus.Why();
  // Set before any thread of the test reads the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
  SdlWindowSystem system;

  // No tray host yet: no icon, nothing to remove.
  EXPECT_FALSE(system.AddTrayIcon(TrayMessage, "halvoran tol player"));
  EXPECT_FALSE(system.RemoveTrayIcon());

  FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  ASSERT_TRUE(system.AddTrayIcon(TrayMessage, "halvoran tol player"));
  EXPECT_FALSE(system.AddTrayIcon(TrayMessage, "a second icon"));
  const auto names = watcher.WaitForRegistrations(1, 30);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(watcher.Text(names[0], "Title"), "halvoran tol player");

  const struct {
    const char* method;
    intptr_t lParam;
  } clicks[] = {
      {"Activate", WM_LBUTTONUP}, {"ContextMenu", WM_RBUTTONUP}, {"SecondaryActivate", WM_RBUTTONUP}};
  for (const auto& c : clicks) {
    ASSERT_GE(watcher.Click(names[0], c.method), 0) << c.method;
    const WindowMessage m = NextTrayMessage(system);
    EXPECT_EQ(m.message, TrayMessage) << c.method;
    EXPECT_EQ(m.lParam, c.lParam) << c.method;
  }
  EXPECT_TRUE(system.RemoveTrayIcon());
  EXPECT_FALSE(system.RemoveTrayIcon());

  // The tip is Shift-JIS; the bus carries UTF-8.
  ASSERT_TRUE(system.AddTrayIcon(TrayMessage, "\x83\x67\x83\x8c\x83\x43"));
  const auto again = watcher.WaitForRegistrations(2, 30);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(watcher.Text(again[1], "Title"), "\xE3\x83\x88\xE3\x83\xAC\xE3\x82\xA4");
  EXPECT_TRUE(system.RemoveTrayIcon());
}

}  // namespace
