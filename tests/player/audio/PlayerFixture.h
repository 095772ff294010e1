#pragma once
// A player on the recording audio backend (or another a test sets), with its own settings file and
// tiny MOD songs, and the reference: the same song loaded by the song
// session the render tool uses and rendered directly in given step sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "engine/song/Song.h"
#include "loading/ModFixture.h"
#include "player/audio/Player.h"
#include "player/audio/SongSession.h"
#include "player/resources/OutputSettings.h"
#include "support/Scratch.h"
#include "support/TestBackends.h"
#include "support/platform/FakeAudioSystem.h"

namespace playertest {

// Two songs that sound different: notes over two octaves, moved by shift.
inline modtest::TinyMod LoopingMod(int shift = 0) { return modtest::LoopingMod(12, 24, shift); }

// The samples of a song rendered directly, block by block in the sizes
// given (the last size repeats), clipped to 16 bits: what the player must
// write for it.
inline std::vector<int16_t> DirectRender(const std::string& ini, const std::string& song, int64_t frames,
                                         const std::vector<int>& steps = {11040}) {
  CSettings settings;
  settings.SetPath(ini.c_str());
  const OutputSettings o = ReadOutputSettings(settings);
  CSongSession session;
  EXPECT_TRUE(session.Load(ini.c_str(), song.c_str(), o.wavemix, o.mixingAmp)) << song;
  std::vector<int16_t> out;
  std::vector<int32_t> mix;
  size_t k = 0;
  while (session.Song() && int64_t(out.size() / 2) < frames) {
    const int n = steps[std::min(k++, steps.size() - 1)];
    mix.assign(size_t(n) * 2, 0);
    const size_t at = out.size();
    out.resize(at + size_t(n) * 2);
    session.Render(mix.data(), out.data() + at, n);
  }
  out.resize(size_t(frames) * 2);
  return out;
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tolvtest::ScratchDir("player");
    songA = LoopingMod(0).Write(dir + "/a.mod");
    songB = LoopingMod(5).Write(dir + "/b.mod");
  }
  void TearDown() override { player.reset(); }

  // A player with these lines in its tolv section, its registry over
  // readers.
  CPlayer& Make(const std::string& tolvLines = "", BuiltinReaderTable readers = StandardReaders()) {
    ini = dir + "/tolv.ini";
    tolvtest::WriteBytes(ini, "[tolv]\n" + tolvLines + "\n[extensions]\nmod=loadmod\n");
    CSettings settings;
    settings.SetPath(ini.c_str());
    player = std::make_unique<CPlayer>(tolvtest::BackendsWith(*audio), readers);
    player->ReadSettings(settings);
    return *player;
  }

  // Every sample the device was given.
  std::vector<int16_t> Written() const { return fake.Samples(); }
  std::vector<intptr_t> WrittenBuffers() const {
    std::vector<intptr_t> users;
    for (const auto& w : fake.Writes()) users.push_back(w.user);
    return users;
  }

  FakeAudioSystem fake;
  IAudioSystem* audio = &fake;  // the backend the player is made on
  std::string dir, ini, songA, songB;
  std::unique_ptr<CPlayer> player;
};

}  // namespace playertest
