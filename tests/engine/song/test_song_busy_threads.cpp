// The song's busy word between the render thread and the window thread:
// a render step that finds the word held by a short control call takes it
// within a few milliseconds of its release, so the render thread does not
// lose a whole buffer's time to one key press.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/song/Song.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SongBusyThreads, RenderStepTakesTheWordSoonAfterAControlCall) {
  CSong song;
  std::vector<int32_t> out(2 * 256);
  // The quickest of a few tries is compared, so one slow wake-up does not
  // count.
  double quickest = 1e9;
  for (int round = 0; round < 4; ++round) {
    song.busy.store(1);  // as the viewer holds it for a live-device call
    Clock::time_point renderedAt;
    std::thread render([&] {
      song.Render(out.data(), 256);
      renderedAt = Clock::now();
    });
    std::this_thread::sleep_for(20ms);
    const Clock::time_point released = Clock::now();
    song.busy.store(0);
    render.join();
    EXPECT_EQ(song.busy.load(), 0);
    quickest = std::min(quickest, std::chrono::duration<double, std::milli>(renderedAt - released).count());
  }
  EXPECT_EQ(song.samplesRendered, 4 * 256);
  EXPECT_LT(quickest, 40.0);
}

}  // namespace
