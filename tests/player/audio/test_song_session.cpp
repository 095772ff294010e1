// The song session: a short MOD's first pass comes out the same in any
// block size, cut where the song ends within its last block, and a file no
// loader takes leaves the session without a song.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/song/Song.h"
#include "loading/ModFixture.h"
#include "player/audio/SongSession.h"
#include "support/Scratch.h"

namespace {

struct SessionFiles {
  SessionFiles() {
    dir = tolvtest::ScratchDir("session");
    ini = dir + "/tolv.ini";
    tolvtest::WriteBytes(ini, "[tolv]\n[extensions]\nmod=loadmod\n");
    // One row of notes, then a pattern break past the last order: the pass
    // ends after six ticks.
    modtest::TinyMod m = modtest::LoopingMod();
    m.songLength = 1;
    m.orders = {0};
    m.restart = 127;
    m.Set(0, 0, 3, modtest::Cell{0, 0, 0xD, 0});
    song = m.Write(dir + "/short.mod");
  }
  std::string dir, ini, song;
};

std::vector<int16_t> Pass(const SessionFiles& f, int block, int wavemix) {
  CSongSession session;
  EXPECT_TRUE(session.Load(f.ini.c_str(), f.song.c_str(), wavemix, 1.0));
  std::vector<int16_t> out;
  std::vector<int32_t> mix(size_t(block) * 2);
  std::vector<int16_t> pcm(size_t(block) * 2);
  while (session.InFirstPass()) {
    const int32_t n = session.RenderPass(mix.data(), pcm.data(), block);
    EXPECT_LE(n, block);
    out.insert(out.end(), pcm.begin(), pcm.begin() + 2 * n);
  }
  EXPECT_EQ(session.RenderPass(mix.data(), pcm.data(), block), 0) << "nothing past the pass";
  return out;
}

TEST(SongSession, FirstPassIsTheSameInAnyBlockSizeAndEndsWithTheSong) {
  const SessionFiles f;
  for (int wavemix : {0, 1}) {
    const std::vector<int16_t> whole = Pass(f, 1 << 16, wavemix);
    ASSERT_GT(whole.size(), 0u);
    EXPECT_LT(whole.size(), size_t(2) << 16) << "cut within its block";
    for (int block : {1000, 333, 4096}) EXPECT_EQ(Pass(f, block, wavemix), whole) << block;
  }
}

TEST(SongSession, AFileNoLoaderTakesLeavesNoSong) {
  const SessionFiles f;
  tolvtest::WriteBytes(f.dir + "/bad.mod", "not a module");
  CSongSession session;
  EXPECT_FALSE(session.Load(f.ini.c_str(), (f.dir + "/bad.mod").c_str(), 0, 1.0));
  EXPECT_EQ(session.Song(), nullptr);
  EXPECT_FALSE(session.InFirstPass());
  int32_t mix[64];
  int16_t pcm[64];
  EXPECT_EQ(session.RenderPass(mix, pcm, 32), 0);
  EXPECT_EQ(session.BindEffect("lofi.efctplug"), 0);
}

}  // namespace
