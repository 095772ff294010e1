// The tray icon's bus thread against a fake tray host on a private session
// bus: registration, the item's properties, clicks as tray messages,
// removal, and the failures without a bus, without a watcher and with a
// watcher that never answers.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "WinNumbers.h"
#include "platform/thread/Thread.h"
#include "platform/window/StatusNotifierItem.h"
#include "support/FakeTrayWatcher.h"
#include "support/PrivateSessionBus.h"
#include "support/WaitUntil.h"

namespace {

using tolvtest::FakeTrayWatcher;
using tolvtest::PrivateSessionBus;

// The clicks the item posted, as the window thread would take them.
struct Posted {
  std::mutex lock;
  std::vector<int32_t> clicks;
  // The returned callback holds this, so a Posted must outlive the item that calls it. The tests
  // declare it before the item for that reason.
  StatusNotifierItem::Post Sink() {
    return [this](int32_t lParam) {
      // The item's bus thread appends while the test thread reads, so both sides take the lock.
      std::lock_guard<std::mutex> hold(lock);
      clicks.push_back(lParam);
    };
  }
  std::vector<int32_t> Taken() {
    std::lock_guard<std::mutex> hold(lock);
    // A copy is returned, so the caller can compare it after the lock is released.
    return clicks;
  }
};

class TrayThread : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also skips the test body, so no test runs without a bus.
    if (bus.Address().empty()) GTEST_SKIP() << "no private session bus: " << bus.Why();
  }
  PrivateSessionBus bus;
};

TEST_F(TrayThread, RegistersWithTheWatcherAndShowsItsProperties) {
  FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  Posted posted;
  std::string why;
  auto item = StatusNotifierItem::Start("halvoran tol player", posted.Sink(), bus.Address(), &why);
  ASSERT_TRUE(item) << why;
  const auto names = watcher.WaitForRegistrations(1, 30);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], item->Name());
  // rfind from position 0 checks that the name starts with this prefix.
  EXPECT_EQ(names[0].rfind("org.kde.StatusNotifierItem-", 0), 0u);

  EXPECT_EQ(watcher.Text(names[0], "Title"), "halvoran tol player");
  EXPECT_EQ(watcher.Text(names[0], "Category"), "ApplicationStatus");
  EXPECT_EQ(watcher.Text(names[0], "Status"), "Active");
  EXPECT_EQ(watcher.Text(names[0], "Id"), "tolv");
  EXPECT_EQ(watcher.Flag(names[0], "ItemIsMenu"), 0);
  const auto icon = watcher.Icon(names[0]);
  EXPECT_EQ(icon.width, StatusNotifierItem::IconSize);
  EXPECT_EQ(icon.height, StatusNotifierItem::IconSize);
  // Each pixel takes 4 bytes, so the byte count must equal 4 × width × height.
  EXPECT_EQ(icon.bytes, size_t(4 * icon.width * icon.height));
  EXPECT_TRUE(posted.Taken().empty());
}

TEST_F(TrayThread, ShowsTheIconItIsGiven) {
  FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  Posted posted;
  const uint32_t argb[6] = {0xFF102030u, 0, 0x80FFFFFFu, 1, 2, 3};
  const StatusNotifierItem::Icon icon = StatusNotifierItem::IconFromArgb(argb, 3, 2);
  // The 3 × 2 pixels at 4 bytes each give 24 bytes.
  ASSERT_EQ(icon.pixels.size(), 24u);
  // 0xFF102030 comes out as FF 10 20 30, high byte first, whatever the host's byte order.
  EXPECT_EQ(std::vector<uint8_t>(icon.pixels.begin(), icon.pixels.begin() + 4),
            (std::vector<uint8_t>{0xFF, 0x10, 0x20, 0x30}))
      << "network byte order";
  // A zero width, a zero height, or a width of 257 each give an icon with no pixels.
  for (const auto& bad : {std::pair{0, 2}, std::pair{3, 0}, std::pair{257, 1}})
    EXPECT_TRUE(StatusNotifierItem::IconFromArgb(argb, bad.first, bad.second).pixels.empty());
  // A null reason pointer is accepted when the caller does not want the text.
  auto item = StatusNotifierItem::Start("tolv", posted.Sink(), bus.Address(), nullptr, icon);
  ASSERT_TRUE(item);
  const auto names = watcher.WaitForRegistrations(1, 30);
  ASSERT_EQ(names.size(), 1u);
  const auto shown = watcher.Icon(names[0]);
  EXPECT_EQ(shown.width, 3);
  EXPECT_EQ(shown.height, 2);
  EXPECT_EQ(shown.bytes, 24u);
}

TEST_F(TrayThread, ClicksPostTheFixedTrayMessages) {
  FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  Posted posted;
  auto item = StatusNotifierItem::Start("tolv", posted.Sink(), bus.Address());
  ASSERT_TRUE(item);
  // The after lists accumulate: each one holds every click posted so far. ContextMenu and
  // SecondaryActivate both post WM_RBUTTONUP.
  const struct {
    const char* method;
    std::vector<int32_t> after;
  } cases[] = {
      {"Activate", {WM_LBUTTONUP}},
      {"ContextMenu", {WM_LBUTTONUP, WM_RBUTTONUP}},
      {"SecondaryActivate", {WM_LBUTTONUP, WM_RBUTTONUP, WM_RBUTTONUP}},
      // A wheel turn over the icon means nothing to the player.
      {"Scroll", {WM_LBUTTONUP, WM_RBUTTONUP, WM_RBUTTONUP}},
  };
  for (const auto& c : cases) {
    // The item posts before it answers: the click is there on return.
    EXPECT_GE(watcher.Click(item->Name(), c.method), 0) << c.method;
    EXPECT_EQ(posted.Taken(), c.after) << c.method;
  }
  // An unknown method is refused and posts nothing.
  EXPECT_LT(watcher.Click(item->Name(), "Explode"), 0);
  // The count is still three, because neither Scroll nor the refused method posted anything.
  EXPECT_EQ(posted.Taken().size(), 3u);
}

TEST_F(TrayThread, RemovalTakesTheItemOffTheBus) {
  FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  Posted posted;
  auto item = StatusNotifierItem::Start("tolv", posted.Sink(), bus.Address());
  ASSERT_TRUE(item);
  const std::string name = item->Name();
  EXPECT_TRUE(watcher.HasOwner(name));
  // Resetting the item ends its thread before returning; only the bus's own view of the name lags
  // behind.
  item.reset();  // joins the thread
  // The bus notices the closed connection in its own time.
  EXPECT_TRUE(tolvtest::WaitUntil([&] { return !watcher.HasOwner(name); }, 30000, 10));
  // Once the name has no owner, a click on it gets no reply and the callback never runs.
  EXPECT_LT(watcher.Click(name, "Activate"), 0);
  EXPECT_TRUE(posted.Taken().empty());
  // A new icon registers again under a name of its own.
  auto again = StatusNotifierItem::Start("tolv", posted.Sink(), bus.Address());
  ASSERT_TRUE(again);
  EXPECT_NE(again->Name(), name);
  EXPECT_EQ(watcher.WaitForRegistrations(2, 30).size(), 2u);
}

// The item outlives the first watcher, which ends at the closing brace. The second watcher then
// receives a registration under the item's unchanged name, so the item registers again on its own.
TEST_F(TrayThread, RegistersAgainWhenTheTrayHostRestarts) {
  Posted posted;
  std::unique_ptr<StatusNotifierItem> item;
  {
    FakeTrayWatcher first(bus.Address());
    ASSERT_EQ(first.Why(), "");
    item = StatusNotifierItem::Start("tolv", posted.Sink(), bus.Address());
    ASSERT_TRUE(item);
  }
  FakeTrayWatcher second(bus.Address());
  ASSERT_EQ(second.Why(), "");
  const auto names = second.WaitForRegistrations(1, 30);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], item->Name());
  EXPECT_GE(second.Click(names[0], "Activate"), 0);
  EXPECT_EQ(posted.Taken(), std::vector<int32_t>{WM_LBUTTONUP});
}

TEST_F(TrayThread, TheBusThreadKeepsTheProgramsNiceValue) {
  FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  const int base = getpriority(PRIO_PROCESS, 0);
  // At nice 19 already, lowering the window thread would change nothing, so the check would prove
  // nothing.
  if (base >= 19) GTEST_SKIP() << "already at nice 19";
  // -100 lies outside the range of nice values, so a click that never arrived cannot look like a
  // match.
  std::atomic<int> seen{-100};
  std::unique_ptr<StatusNotifierItem> item;
  // Started from a window thread that lowered itself, as on activation.
  std::thread window([&] {
    (void)setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
    item = StatusNotifierItem::Start(
        "tolv", [&](int32_t) { seen.store(getpriority(PRIO_PROCESS, 0)); }, bus.Address());
  });
  window.join();
  ASSERT_TRUE(item);
  EXPECT_GE(watcher.Click(item->Name(), "Activate"), 0);
  // The callback runs on the bus thread, and getpriority reads that thread's own value there. The
  // base value shows that the thread did not inherit the window thread's 19.
  EXPECT_EQ(seen.load(), base);
  item.reset();
  // No thread is left unjoined after the item is gone.
  EXPECT_EQ(Thread::Unjoined(), 0);
}

TEST_F(TrayThread, FailsWithoutATrayHost) {
  Posted posted;
  struct Case {
    const char* what;
    std::string address;
    const char* reason;
  };
  const Case cases[] = {
      {"no watcher on the bus", bus.Address(), "no tray host"},
      {"no bus at the address", "unix:path=/nonexistent/tolv-no-bus", "no session bus"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto item = StatusNotifierItem::Start("tolv", posted.Sink(), c.address, &why);
    EXPECT_FALSE(item) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
  EXPECT_TRUE(posted.Taken().empty());
  // Both failed starts leave no thread behind.
  EXPECT_EQ(Thread::Unjoined(), 0);
}

TEST_F(TrayThread, AWatcherThatNeverAnswersFailsAfterTheTimeOut) {
  FakeTrayWatcher watcher(bus.Address(), false);
  ASSERT_EQ(watcher.Why(), "");
  Posted posted;
  std::string why;
  auto item = StatusNotifierItem::Start("tolv", posted.Sink(), bus.Address(), &why);
  EXPECT_FALSE(item);
  EXPECT_NE(why.find("no tray host"), std::string::npos) << why;
  // The watcher still receives the registration; only its missing answer makes Start give up with
  // "no tray host".
  EXPECT_EQ(watcher.WaitForRegistrations(1, 30).size(), 1u);
}

}  // namespace
