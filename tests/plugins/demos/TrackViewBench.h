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

#include "CSoundDevice.h"
#include "DemoPluginTest.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "player/audio/SongSession.h"
#include "player/commandqueue/PlayerCommandQueue.h"

namespace trackviewtest {

constexpr int32_t PanelY = 16;

// What the command queue reaches: the song shown and its devices. It
// carries out no commands.
class SongTarget final : public CNeutralPlayerView {
 public:
  CSong* GetCurrentSong() const override { return song; }
  CSong* song = nullptr;
};

// The viewer in a bench: Show answers a song through the fake player and
// its queue, then loads the viewer and places it at (0, y).
struct ViewerBench : demos::Bench {
  ViewerBench() : Bench(640, 480) {}
  ~ViewerBench() { h.player.song = nullptr; }
  void Show(CSong* shown, int32_t y) {
    target.song = shown;
    h.player.queue.Init({.view = &target});
    h.player.song = shown;
    slot = Load("trackview");
    EXPECT_GE(slot, 0);
    index = Put(slot, 0, y);
  }
  int32_t Key(int32_t key, intptr_t keyData = 1) { return int32_t(Send(index, WM_KEYDOWN, key, keyData)); }
  int32_t KeyUp(int32_t key) { return int32_t(Send(index, WM_KEYUP, key, 0)); }
  int32_t CtrlKey(int32_t key) {
    h.window.SetKey(VK_CONTROL, true);
    const int32_t answer = Key(key);
    h.window.SetKey(VK_CONTROL, false);
    return answer;
  }

  SongTarget target;
  int32_t slot = -1, index = -1;
};

// The song a ViewBench shows, made before the bench and ended after it.
struct SongHolder {
  CSong song;
};

struct ViewBench : SongHolder, ViewerBench {
  explicit ViewBench(int32_t channels = 4, int32_t voices = 64) {
    song.Create(8, 8, voices, channels, channels + 1);
    Show(&song, PanelY);
  }

  // A pool voice listed last on the channel, with the fields the page shows.
  CVoice* AddVoice(int32_t channel, int32_t note, int32_t outVolume, int32_t state = 2, int32_t pitch = 0) {
    CChannel& c = song.Channels()[channel];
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
  void Click(int32_t px, int32_t py, bool right = false) {
    Send(index, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, 0, intptr_t(uint32_t(px) | uint32_t(py) << 16));
  }
  // Row t of the channel page starts at this frame row.
  static int32_t RowY(int32_t t) { return PanelY + 16 * t; }
  bool Muted(int32_t channel) const { return (song.Channels()[channel].flags & CChannel::FlagMuted) != 0; }

  int32_t nextVoice = 0;
};

// A corpus song loaded as the player loads it (the loaders the run
// directory's settings name for its extension), shown with the viewer at
// (0, 40).
struct CorpusBench : ViewerBench {
  explicit CorpusBench(const std::string& path) {
    loaded = session.Load((tolvtest::RunDir() + "/tolv.ini").c_str(), path.c_str(), 0, 1.0);
    song = session.Song();
    Show(song, 40);
  }
  // The song goes before the bench: the viewer goes first.
  ~CorpusBench() {
    h.player.song = nullptr;
    h.manager.RemoveDemo(-1);
  }

  CSongSession session;
  CSong* song = nullptr;
  bool loaded = false;
};

}  // namespace trackviewtest
