#pragma once
// The song status viewer's tests share this: a song built in the test (its
// channels' records set by hand or through the live device) that the fake
// player answers and whose live device the command queue reaches, and the
// viewer loaded into the demo manager and placed at (0, 16), so its header
// row (y - 8) lies in the frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CChannel.h"
#include "CSong.h"
#include "CSoundDevice.h"
#include "CVoice.h"
#include "DemoPluginTest.h"
#include "loading/LoaderList.h"
#include "loading/StandardReaders.h"
#include "player/CommandQueue.h"
#include "player/SongLoad.h"

namespace trackviewtest {

constexpr int32_t PanelY = 16;

class SongTarget final : public ICommandTarget {
 public:
  CPlayer* GetPlayer() override { return nullptr; }
  CSong* GetCurrentSong() override { return song; }
  void StartCapture() override {}
  void StopCapture() override {}
  void OpenNoNewFile() override {}
  void CloseOutput() override {}
  void SetEffect(const char*) override {}
  CSong* song = nullptr;
};

struct SongHolder {
  CSong song;
  SongTarget target;
};

struct ViewBench : SongHolder, demos::Bench {
  explicit ViewBench(int32_t channels = 4, int32_t voices = 64) : Bench(640, 480) {
    song.Create(8, 8, voices, channels, channels + 1);
    target.song = &song;
    h.player.queue.Init(&target);
    h.player.song = &song;
    slot = Load("trackview");
    EXPECT_GE(slot, 0);
    index = Put(slot, 0, PanelY);
  }
  ~ViewBench() { h.player.song = nullptr; }

  // A pool voice listed last on the channel, with the fields the page shows.
  CVoice* AddVoice(int32_t channel, int32_t note, int32_t outVolume, int32_t state = 2, int32_t pitch = 0) {
    CChannel& c = song.channels[channel];
    CVoice* v = song.GetPoolVoice(nextVoice++);
    EXPECT_NE(v, nullptr);
    v->Start(&song, &c);
    v->state = state;
    v->note = note;
    v->outVolume = outVolume;
    v->pitch = pitch;
    c.voiceList[c.voiceCount++] = v;
    return v;
  }
  int32_t Key(int32_t key, intptr_t keyData = 1) { return int32_t(Send(index, WM_KEYDOWN, key, keyData)); }
  int32_t KeyUp(int32_t key) { return int32_t(Send(index, WM_KEYUP, key, 0)); }
  int32_t CtrlKey(int32_t key) {
    h.window.SetKey(VK_CONTROL, true);
    const int32_t answer = Key(key);
    h.window.SetKey(VK_CONTROL, false);
    return answer;
  }
  void Click(int32_t px, int32_t py, bool right = false) {
    Send(index, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, 0, intptr_t(uint32_t(px) | uint32_t(py) << 16));
  }
  // Row t of the channel page starts at this frame row.
  static int32_t RowY(int32_t t) { return PanelY + 16 * t; }
  bool Muted(int32_t channel) const { return (song.channels[channel].flags & CChannel::FlagMuted) != 0; }

  int32_t slot = -1, index = -1, nextVoice = 0;
};

// A corpus song loaded as the player loads it (the loaders the run
// directory's settings name for its extension), answered by the fake player
// and its queue, with the viewer placed at (0, 40).
struct CorpusBench : demos::Bench {
  explicit CorpusBench(const std::string& path) : Bench(640, 480) {
    EXPECT_GE(BindStandardReaders(), 1);
    loaders.AddExtensionsForFile((tolvtest::RunDir() + "/tolv.ini").c_str(), path.c_str());
    song->SetLoaderList(&loaders);
    loaded = LoadSongFile(loaders, song.get(), path.c_str(), 0, 1.0) == 1;
    target.song = song.get();
    h.player.queue.Init(&target);
    h.player.song = song.get();
    const int32_t slot = Load("trackview");
    EXPECT_GE(slot, 0);
    index = Put(slot, 0, 40);
  }
  ~CorpusBench() {
    h.player.song = nullptr;
    h.manager.RemoveDemo(-1);
  }
  void Key(int32_t key, bool ctrl = false) {
    h.window.SetKey(VK_CONTROL, ctrl);
    Send(index, WM_KEYDOWN, key, 1);
    h.window.SetKey(VK_CONTROL, false);
  }

  CLoaderList loaders;
  std::unique_ptr<CSong> song = std::make_unique<CSong>();
  SongTarget target;
  bool loaded = false;
  int32_t index = -1;
};

}  // namespace trackviewtest
