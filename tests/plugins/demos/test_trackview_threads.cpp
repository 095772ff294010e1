// The status viewer against a render thread: a corpus song renders on a
// second thread while this thread, as the window thread, draws the channel
// page and presses mute, solo, transpose and edit-mode notes for a few
// seconds. The viewer marks new notes (state 1 -> 2), toggles mute bits
// and steps the transpose while the renderer frees voices and writes the
// same words: none of those writes may be lost, so afterwards every voice
// no channel lists is free. Under ThreadSanitizer the viewer's read-only
// drawing is suppressed (tests/tsan.supp); the three written words are not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "TrackViewBench.h"
#include "base/BusyHold.h"
#include "support/CorpusSongs.h"

namespace {

std::string FirstIt() {
  for (const std::string& song : tolvtest::CorpusSongs())
    if (song.size() > 3 && song.compare(song.size() - 3, 3, ".it") == 0) return song;
  return "";
}

TEST(TrackViewThreads, DrawingAndControlsAgainstRendering) {
  const std::string path = FirstIt();
  ASSERT_FALSE(path.empty());
  trackviewtest::CorpusBench b(path);
  ASSERT_TRUE(b.loaded);
  CSong* song = b.song;
  auto key = [&](int32_t k, bool ctrl = false) { ctrl ? b.CtrlKey(k) : b.Key(k); };
  b.h.Frame();

  std::atomic<bool> stop{false};
  std::atomic<int64_t> blocks{0};
  std::thread render([&] {
    std::vector<int32_t> mix(512 * 2);
    while (!stop.load()) {
      std::fill(mix.begin(), mix.end(), 0);
      song->Render(mix.data(), 512);
      if (song->playState != 1) {
        // As the player rewinds: under the song's busy word, never beside a
        // live-device call.
        CBusyHold held(song->busy, "the test's rewind");
        song->Rewind(0);
      }
      blocks.fetch_add(1);
    }
  });

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int64_t frames = 0;
  const int32_t noteKeys[] = {'Z', 'X', 'C', 'Q', 'W', 'E'};
  // A few seconds, and at least 100 frames against 20 blocks (a sanitizer
  // build may be slow to start).
  while (std::chrono::steady_clock::now() < end || frames < 100 || blocks.load() < 20) {
    b.h.Frame();
    switch (frames % 9) {
      case 0:
        key(VK_NUMPAD3);  // select the next channel
        break;
      case 1:
        key(VK_NUMPAD5);  // mute it
        break;
      case 2:
        key(VK_NUMPAD2);  // solo
        break;
      case 3:
        key(VK_NUMPAD4);  // all
        break;
      case 4:
        key(frames % 2 ? VK_NUMPAD9 : VK_NUMPAD7);
        break;
      case 5: {
        // The edit notes go to the live device, which the viewer calls
        // under the song's busy word.
        key(VK_TAB, true);
        key(noteKeys[frames % 6]);
        key(VK_OEM_MINUS);
        key(VK_TAB, true);
        break;
      }
      default:
        break;
    }
    ++frames;
  }
  stop.store(true);
  render.join();

  // Every voice a channel does not list is free: no mark of the viewer's
  // was written over a voice the renderer freed.
  std::set<const CVoice*> listed;
  auto addList = [&](const CChannel& c) {
    for (int32_t i = 0; i < c.voiceCount; ++i) listed.insert(c.voiceList[i]);
  };
  for (int32_t i = 0; i < song->channelCount; ++i) addList(song->channels[i]);
  addList(song->conductor);
  addList(song->auxChannel);
  for (int32_t i = 0; i < song->voiceCount; ++i)
    if (!listed.count(&song->voices[i])) {
      EXPECT_EQ(song->voices[i].state, 0) << "voice " << i;
    }
}

}  // namespace
