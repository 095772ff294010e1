// The MDX loader called as the player calls it: render messages on one
// thread, refresh, start and stop on another, loads into the standby song
// on a third, all against a running test driver. Run under tsan: the
// library's lock keeps the exchanges, mirrors and unmapping apart.
#include <atomic>
#include <chrono>
#include <thread>

#include "DriverFixtures.h"
#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "platform/library/DynamicLibrary.h"

namespace {

using drivertest::DriverEnv;

TEST(DriverThreads, RenderRefreshCommandsAndLoads) {
  DriverEnv env;
  env.Select(drivertest::FakeMdxDriver());
  // The fake driver's script answers status queries with status 0 and 16 FM channels keyed on.
  // Each channel has its own counter, so the mirror keys notes on.
  std::string script = "query status=0\r\n";
  for (int ch = 0; ch < 16; ++ch)
    script +=
        "ch " + std::to_string(ch) + " kind=1 fm=9 keyon=1 counter=" + std::to_string(ch) + " note=60\r\n";
  const std::string song = env.Write("t.mdx", "Threads\r\n" + script);

  // The loader library is opened from the build's bin directory, and its first info record
  // supplies the message procedure.
  ModuleHandle library = SystemLibraries().Open((tolvtest::BinDir() + "/opmbridge.so").c_str());
  ASSERT_NE(library, nullptr);
  auto getInfo = reinterpret_cast<PluginGetInfoFn>(SystemLibraries().Symbol(library, "GetInfo"));
  ASSERT_NE(getInfo, nullptr);
  const LoaderProc proc = static_cast<const LoaderInfo*>(getInfo(0))->proc;
  {
    CSong current, standby;
    // Each thread attaches the song it is working on right before each message, because the
    // threads' messages interleave.
    auto attach = [&](CSong& s) { proc(LoaderMsgAttach, intptr_t(&s), intptr_t(s.liveDevice)); };
    attach(current);
    ASSERT_EQ(proc(LoaderMsgLoad, intptr_t(song.c_str()), LoadFlagAll), 0);
    // The first load starts the driver. The test waits up to 3000 for its window before the
    // threads begin.
    ASSERT_TRUE(drivertest::WaitUntil([] { return FindDriverWindow(MdxDriverWindowClass); }, 3000));

    std::atomic<bool> stop{false};
    std::thread render([&] {
      while (!stop) {
        attach(current);
        proc(LoaderMsgRender, intptr_t(current.liveDevice), 11040);
        attach(current);
        proc(LoaderMsgGetPlayState, 0, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    std::thread window([&] {
      for (int i = 0; !stop; ++i) {
        attach(current);
        proc(i % 3 == 0 ? LoaderMsgRefresh : i % 3 == 1 ? LoaderMsgStart : LoaderMsgStop, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    // The loader thread alone ends the run: after 30 loads into the standby song it sets stop for
    // the other two threads.
    std::thread loader([&] {
      for (int i = 0; i < 30; ++i) {
        attach(standby);
        EXPECT_EQ(proc(LoaderMsgLoad, intptr_t(song.c_str()), LoadFlagAll), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      stop = true;
    });
    // The loader is joined first because it is the thread that sets stop.
    loader.join();
    window.join();
    render.join();
    // The driver log must show at least the 30 standby loads, some status queries and at least one
    // command.
    EXPECT_GE(env.Count("load " + song), 30);
    EXPECT_GT(env.Count("status"), 0);
    EXPECT_FALSE(env.With("command ").empty());
    // Close is sent with a song attached and makes the driver exit. The songs go out of scope
    // before the library is closed.
    attach(current);
    proc(LoaderMsgClose, 0, 0);
    EXPECT_TRUE(env.WaitFor("exit"));
  }
  SystemLibraries().Close(library);
}

}  // namespace
