// The song status viewer's keys and clicks on a song built here: selection
// cycling and scrolling, solo and mute, transpose and speed, the edit
// mode's notes through the live device, the master effect's keys with the
// lo-fi library bound, the clicks, and a selection left from a larger song.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "EffectInfo.h"
#include "TrackViewBench.h"
#include "engine/effects/EffectPlugin.h"
#include "engine/effects/EffectSlot.h"
#include "support/Scratch.h"

namespace {

using trackviewtest::ViewBench;

constexpr intptr_t Repeat = intptr_t(1) << 30;

// A bench whose song was drawn once (the controls act on the song stored
// at the last channel-page draw) and whose channels play program 0. The
// song has no samples: a note the live device starts keeps its voice with
// the note it was given.
struct ControlBench : ViewBench {
  explicit ControlBench(int32_t channels = 4) : ViewBench(channels) {
    for (int32_t i = 0; i < channels; ++i) song.Channels()[i].Template().program = 0;
    CChannel::voiceHooks = &hooks;
    h.Frame();
  }
  ~ControlBench() { CChannel::voiceHooks = nullptr; }
  static void NoteOn(CVoice* v, int note, int) {
    v->note = note;
    v->released = 0;
  }
  CChannel::VoiceHooks hooks{nullptr, NoteOn};
  // Notes sounding on a channel, in list order.
  std::vector<int32_t> Notes(int32_t channel) const {
    std::vector<int32_t> out;
    const CChannel& c = song.Channels()[channel];
    for (int32_t i = 0; i < c.voiceCount; ++i) out.push_back(c.voiceList[i]->note);
    return out;
  }
  void EditMode() { CtrlKey(VK_TAB); }
};

TEST(TrackViewControls, NoSongTakesNoKey) {
  ViewBench b;
  b.h.player.song = nullptr;
  b.h.Frame();
  EXPECT_EQ(b.Key('1'), 0);
  EXPECT_EQ(b.CtrlKey(VK_TAB), 0);
  b.Click(40, 20);
  EXPECT_EQ(b.Key(VK_NUMPAD4), 0);
}

TEST(TrackViewControls, SelectionCyclesThroughNone) {
  ControlBench b(3);
  std::vector<int32_t> seen;
  // The selection shows as the highlighted row marker; read it back from
  // the solo it gives instead: numeric pad 2 mutes all but the selected.
  auto selected = [&]() {
    b.Key(VK_NUMPAD2);
    int32_t unmuted = -1, count = 0;
    for (int32_t i = 0; i < 3; ++i)
      if (!b.Muted(i)) unmuted = i, ++count;
    b.Key(VK_NUMPAD2);  // and back
    return count == 1 ? unmuted : -1;
  };
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(b.Key(VK_NUMPAD3), 1);
    seen.push_back(selected());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, -1, 0}));
  b.Key(VK_NUMPAD1);  // 0 -> none
  EXPECT_EQ(b.Key(VK_NUMPAD1), 1);
  EXPECT_EQ(selected(), 2);  // none -> the last channel
}

TEST(TrackViewControls, SoloBothWaysAndMutes) {
  ControlBench b(4);
  b.Key(VK_NUMPAD3);
  b.Key(VK_NUMPAD3);  // channel 1
  EXPECT_EQ(b.Key(VK_NUMPAD2), 1);
  EXPECT_EQ((std::vector<bool>{b.Muted(0), b.Muted(1), b.Muted(2), b.Muted(3)}),
            (std::vector<bool>{true, false, true, true}));
  b.Key(VK_NUMPAD2);  // the only unmuted one is the selected: all unmuted
  for (int32_t i = 0; i < 4; ++i) EXPECT_FALSE(b.Muted(i)) << i;
  // Solo on a channel other than the only unmuted one mutes all but it.
  b.song.Channels()[0].flags |= CChannel::FlagMuted;
  b.song.Channels()[2].flags |= CChannel::FlagMuted;
  b.song.Channels()[3].flags |= CChannel::FlagMuted;
  b.Key(VK_NUMPAD3);  // channel 2
  b.Key(VK_NUMPAD2);
  EXPECT_EQ((std::vector<bool>{b.Muted(0), b.Muted(1), b.Muted(2), b.Muted(3)}),
            (std::vector<bool>{true, true, false, true}));
  // Pad 4 toggles every channel, pad 5 the selected one; other bits stay.
  b.song.Channels()[0].flags |= CChannel::FlagMidi;
  EXPECT_EQ(b.Key(VK_NUMPAD4), 1);
  EXPECT_EQ((std::vector<bool>{b.Muted(0), b.Muted(1), b.Muted(2), b.Muted(3)}),
            (std::vector<bool>{false, false, true, false}));
  EXPECT_TRUE(b.song.Channels()[0].flags & CChannel::FlagMidi);
  EXPECT_EQ(b.Key(VK_NUMPAD5), 1);
  EXPECT_FALSE(b.Muted(2));
  b.h.Frame();
  // A muted channel draws the muted octave strip (white keys 22, not 30).
  b.Key(VK_NUMPAD5);
  b.h.Frame();
  EXPECT_EQ(b.Pixel(32, ViewBench::RowY(2) + 10), 22);
  EXPECT_EQ(b.Pixel(32, ViewBench::RowY(1) + 10), 30);
}

TEST(TrackViewControls, TransposeAndSpeed) {
  ControlBench b;
  EXPECT_EQ(b.Key(VK_NUMPAD9), 1);
  b.Key(VK_NUMPAD9);
  EXPECT_EQ(b.song.transpose, 2);
  b.Key(VK_NUMPAD7);
  EXPECT_EQ(b.song.transpose, 1);
  EXPECT_EQ(b.Key(VK_NUMPAD8), 1);  // without Ctrl: nothing
  EXPECT_EQ(b.song.transpose, 1);
  b.CtrlKey(VK_NUMPAD8);
  EXPECT_EQ(b.song.transpose, 0);
  const int32_t speed = b.song.speed;
  EXPECT_EQ(b.CtrlKey(VK_NUMPAD7), 1);
  EXPECT_EQ(b.song.speed, speed + 1);
  b.CtrlKey(VK_NUMPAD9);
  b.CtrlKey(VK_NUMPAD9);
  EXPECT_EQ(b.song.speed, speed - 1);
  EXPECT_EQ(b.song.transpose, 0);
}

TEST(TrackViewControls, PagesAndUnknownKeys) {
  ControlBench b;
  EXPECT_EQ(b.Key('3'), 1);
  EXPECT_EQ(b.Key('0'), 1);
  EXPECT_EQ(b.Key('Q'), 0);  // no master effect bound
  EXPECT_EQ(b.Key(VK_F1), 0);
}

TEST(TrackViewControls, EditModeNotes) {
  ControlBench b;
  b.Key(VK_NUMPAD3);         // channel 0
  EXPECT_EQ(b.Key('Z'), 0);  // outside the edit mode Z is an effect key
  EXPECT_TRUE(b.Notes(0).empty());
  b.EditMode();
  EXPECT_EQ(b.Key('Z'), 1);
  EXPECT_EQ(b.Key('U'), 1);
  EXPECT_EQ(b.Notes(0), (std::vector<int32_t>{48, 71}));
  // An auto-repeat answers 1 and plays nothing.
  EXPECT_EQ(b.Key('X', Repeat | 1), 1);
  EXPECT_EQ(b.Notes(0).size(), 2u);
  // Key up of a note key sends its key off.
  EXPECT_EQ(b.KeyUp('Z'), 1);
  EXPECT_TRUE(b.song.Channels()[0].voiceList[0]->released);
  EXPECT_FALSE(b.song.Channels()[0].voiceList[1]->released);
  EXPECT_EQ(b.KeyUp('P'), 0);
  // '-' keys every note off, the quote key cuts them.
  EXPECT_EQ(b.Key(VK_OEM_MINUS), 1);
  EXPECT_TRUE(b.song.Channels()[0].voiceList[1]->released);
  EXPECT_EQ(b.Key(VK_OEM_7), 1);
  for (int32_t i = 0; i < b.song.Channels()[0].voiceCount; ++i)
    EXPECT_EQ(b.song.Channels()[0].voiceList[i]->state, 0) << i;  // cut: stopped
  b.h.Frame();
  // K / L slide the channel volume by 8.
  b.song.Channels()[0].volume = 100;
  EXPECT_EQ(b.Key('K'), 1);
  EXPECT_EQ(b.song.Channels()[0].volume, 92);
  b.Key('L');
  b.Key('L');
  EXPECT_EQ(b.song.Channels()[0].volume, 108);
  // + and - step the program the channel plays, never below 0.
  EXPECT_EQ(b.Key(VK_ADD), 1);
  EXPECT_EQ(b.song.Channels()[0].Template().program, 1);
  b.Key(VK_SUBTRACT);
  b.Key(VK_SUBTRACT);
  EXPECT_EQ(b.song.Channels()[0].Template().program, 0);
  // Ctrl+Tab leaves the edit mode: Z is no note any more.
  b.EditMode();
  const size_t before = b.Notes(0).size();
  b.Key('Z');
  EXPECT_EQ(b.Notes(0).size(), before);
}

TEST(TrackViewControls, OctaveLimitsAndNotesAbove127) {
  ControlBench b;
  b.Key(VK_NUMPAD3);
  b.EditMode();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.Key('8'), 1);  // 48 -> 0, stays 0
  b.Key('Z');
  EXPECT_EQ(b.Notes(0), std::vector<int32_t>{0});
  for (int i = 0; i < 9; ++i) b.Key('9');  // 108
  b.Key('Z');
  b.Key('9');  // 120
  b.Key('X');
  b.Key('9');  // stays 120
  b.Key('C');
  EXPECT_EQ(b.Notes(0), (std::vector<int32_t>{0, 108, 122, 124}));
  // 120 + 8 and more are not sent, but the key is taken.
  EXPECT_EQ(b.Key('H'), 1);
  EXPECT_EQ(b.Key('U'), 1);
  EXPECT_EQ(b.KeyUp('U'), 1);
  EXPECT_EQ(b.Notes(0), (std::vector<int32_t>{0, 108, 122, 124}));
}

TEST(TrackViewControls, NoChannelSelectedPlaysTheConductor) {
  ControlBench b;
  b.EditMode();
  EXPECT_EQ(b.Key('Z'), 1);
  for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(b.Notes(i).empty()) << i;
}

TEST(TrackViewControls, Clicks) {
  ControlBench b;
  b.Click(40, 20);  // row 1, k = 8 in the upper half: e = 8 adds 3
  EXPECT_EQ(b.Notes(1), std::vector<int32_t>{15});
  b.Click(40, 28);  // lower half: white[2] = 4
  EXPECT_EQ(b.Notes(1), (std::vector<int32_t>{15, 16}));
  b.Click(32 + 28 * 2 + 2, 3);  // row 0, octave 2, the C# key
  EXPECT_EQ(b.Notes(0), std::vector<int32_t>{37});
  b.song.Channels()[2].volume = 10;
  b.Click(428, 32 + 5);
  EXPECT_EQ(b.song.Channels()[2].volume, 255);
  b.Click(380, 32 + 5);
  EXPECT_EQ(b.song.Channels()[2].volume, 0);
  b.Click(480, 48);
  EXPECT_EQ(b.song.Channels()[3].pan, -127);
  b.Click(509, 48);
  EXPECT_EQ(b.song.Channels()[3].pan, 119);
  b.Click(310, 0);
  EXPECT_EQ(b.song.Channels()[0].Template().program, 1);
  b.Click(373, 0, true);
  b.Click(373, 0, true);
  EXPECT_EQ(b.song.Channels()[0].Template().program, 0);
  // Outside the channels or the fields: nothing.
  b.Click(40, 16 * 4);
  b.Click(600, 0);
  for (int32_t i = 2; i < 4; ++i) EXPECT_TRUE(b.Notes(i).empty()) << i;
}

TEST(TrackViewControls, SelectionFromALargerSongCountsAsNone) {
  ControlBench b(8);
  for (int i = 0; i < 8; ++i) b.Key(VK_NUMPAD3);  // channel 7
  CSong small;
  small.Create(2, 2, 8, 2, 3);
  b.h.player.song = &small;
  b.target.song = &small;
  b.h.Frame();
  EXPECT_EQ(b.Key(VK_NUMPAD5), 1);
  EXPECT_EQ(b.Key(VK_NUMPAD2), 1);
  for (int32_t i = 0; i < 2; ++i) EXPECT_FALSE(small.Channels()[i].flags & CChannel::FlagMuted) << i;
  b.h.Frame();
  // Pad 3 from none selects channel 0.
  b.Key(VK_NUMPAD3);
  b.Key(VK_NUMPAD5);
  EXPECT_TRUE(small.Channels()[0].flags & CChannel::FlagMuted);
  b.h.player.song = &b.song;
  b.target.song = &b.song;
  b.h.Frame();
}

// The master effect keys with the lo-fi library bound.
struct EffectBench : ControlBench {
  EffectBench() {
    const std::string dir = tolvtest::ScratchDir("trackview");
    std::filesystem::copy_file(tolvtest::BinDir() + "/lofi.efctplug", dir + "/lofi.efctplug");
    const std::string back = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    bound = song.LoadMasterEffect("lofi.efctplug") == 1 && song.MasterSlot().IsBound();
    std::filesystem::current_path(back);
  }
  int32_t Param(int32_t p) { return int32_t(song.MasterSlot().Message(EffectMsgGetParam, p, 0)); }
  bool bound = false;
};

// The library has one parameter (1 ... 44100, default 22050). Each row of
// keys edits effectBase + row, so with effectBase 0, -1 and -2 (key R) the
// three rows all reach it.
TEST(TrackViewControls, MasterEffectSteps) {
  EffectBench b;
  ASSERT_TRUE(b.bound);
  const int32_t span = b.song.MasterSlot().GetParamSpan(0);
  const int32_t step = span / 64 < 1 ? 1 : span / 64;
  EXPECT_EQ(span, 44099);
  for (int32_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const char down = "QAZ"[row], up = "EDC"[row];
    b.song.MasterSlot().SetParam(0, 20000);
    EXPECT_EQ(b.Key(up), 0);  // effect keys let later instances see the key
    EXPECT_EQ(b.Param(0), 20000 + step);
    b.Key(down);
    b.Key(down);
    EXPECT_EQ(b.Param(0), 20000 - step);
    b.CtrlKey(up);
    EXPECT_EQ(b.Param(0), 20000 - step + 1);
    b.CtrlKey(down);
    b.CtrlKey(down);
    EXPECT_EQ(b.Param(0), 20000 - step - 1);
    b.Key('R');
  }
  b.Key('V');
  b.Key('V');
  b.Key('V');
  // The slot clamps: Q at the minimum stays there.
  b.song.MasterSlot().SetParam(0, 1);
  b.Key('Q');
  EXPECT_EQ(b.Param(0), 1);
}

TEST(TrackViewControls, MasterEffectRandomThenDefault) {
  EffectBench b;
  ASSERT_TRUE(b.bound);
  CEffectPlugin& plugin = b.song.MasterEffect();
  const int32_t def = plugin.GetParamBound(0, 2), low = plugin.GetParamBound(0, 0);
  const int32_t span = b.song.MasterSlot().GetParamSpan(0);
  EXPECT_EQ(def, 22050);
  for (int32_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const char key = "WSX"[row];
    b.song.MasterSlot().SetParam(0, def);
    for (uint32_t seed : {7u, 12345u}) {
      std::srand(seed);
      const float f = float(std::rand() & 0x7FFF) * 0.00003051851f;
      const int32_t expected = int32_t(float(low) + float(span) * f);
      std::srand(seed);
      b.Key(key);
      EXPECT_EQ(b.Param(0), expected);
      EXPECT_GE(b.Param(0), low);
      EXPECT_LE(b.Param(0), low + span);
      ASSERT_NE(expected, def);
      b.Key(key);  // away from the default: back to it
      EXPECT_EQ(b.Param(0), def);
    }
    b.Key('R');
  }
}

}  // namespace
