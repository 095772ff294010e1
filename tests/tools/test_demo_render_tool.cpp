// tolv-demo-render: the shipped skins drawn beside a corpus song change with
// the music; its exit status for bad arguments, a missing song or skin, which
// leave no OUTDIR behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "RenderToolRun.h"
#include "platform/screen/IndexedPng.h"
#include "support/CorpusSongs.h"
#include "support/Scratch.h"

namespace {

using namespace rendertest;

RunResult DemoRender(const std::string& args) { return Render(args, "", "", 120, "tolv-demo-render"); }

std::string FirstMod() {
  for (const std::string& song : tolvtest::CorpusSongs())
    if (song.size() > 4 && song.compare(song.size() - 4, 4, ".mod") == 0) return song;
  return "";
}

TEST(DemoRenderTool, StartupSkinFramesChangeWithTheMusic) {
  const std::string song = FirstMod();
  ASSERT_FALSE(song.empty());
  const std::string music = TestFile("demo-music"), quiet = TestFile("demo-quiet");
  std::filesystem::remove_all(music);
  std::filesystem::remove_all(quiet);
  // The file selector starts shown over the wave views: F at the first
  // frame hides it, so the frames show the music (and not only the clock
  // and the render time, which differ from run to run).
  RunResult r = DemoRender("--skin startup.skin --song " + Quote(song) +
                           " --frames 30 --every 10 --key 1:f " + Quote(music));
  ASSERT_EQ(r.status, 0) << r.err;
  r = DemoRender("--skin startup.skin --frames 30 --every 10 --key 1:f " + Quote(quiet));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"/frame-0010.png", "/frame-0020.png", "/frame-0030.png"}) {
    ASSERT_TRUE(std::filesystem::is_regular_file(music + name)) << name;
    EXPECT_NE(Slurp(music + name), Slurp(quiet + name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(music + "/frame-0005.png"));
  EXPECT_NE(Slurp(music + "/frame-0010.png"), Slurp(music + "/frame-0030.png"));
  std::filesystem::remove_all(music);
  std::filesystem::remove_all(quiet);
}

TEST(DemoRenderTool, EveryShippedSkinRunsWithKeys) {
  for (const char* skin : {"water.skin", "tunnel.skin", "analyser.skin", "pattern.skin"}) {
    const std::string out = TestFile(std::string("demo-") + skin);
    std::filesystem::remove_all(out);
    const RunResult r = DemoRender(std::string("--skin ") + skin +
                                   " --tone 440 --frames 6 --every 3 --key 2:i --key 4:ctrl+o " + Quote(out));
    EXPECT_EQ(r.status, 0) << skin << ": " << r.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(out + "/frame-0006.png")) << skin;
    std::filesystem::remove_all(out);
  }
}

// The skins of one demo fill the window above the status line (row 469):
// the water and the tunnel below their two setting lines, the pattern from
// the top. No row there is left black.
TEST(DemoRenderTool, TheOneDemoSkinsPaintEveryRowAboveTheStatusLine) {
  const struct {
    const char* skin;
    int32_t top;
  } cases[] = {{"water.skin", 18}, {"tunnel.skin", 18}, {"pattern.skin", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skin);
    const std::string out = TestFile(std::string("demo-rows-") + c.skin);
    std::filesystem::remove_all(out);
    const RunResult r =
        DemoRender(std::string("--skin ") + c.skin + " --tone 440 --frames 10 --every 10 " + Quote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> pixels, palette;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(ReadIndexedPng(out + "/frame-0010.png", pixels, width, height, palette));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    std::vector<int32_t> black;
    for (int32_t y = c.top; y < 469; ++y) {
      bool inked = false;
      for (int32_t x = 0; x < width && !inked; ++x) {
        const uint8_t* e = &palette[size_t(pixels[size_t(y) * size_t(width) + size_t(x)]) * 4];
        inked = e[0] || e[1] || e[2];
      }
      if (!inked) black.push_back(y);
    }
    EXPECT_TRUE(black.empty()) << black.size() << " black rows, the first " << black[0];
    std::filesystem::remove_all(out);
  }
}

TEST(DemoRenderTool, StatusViewerPagesOfACorpusIt) {
  std::string song;
  for (const std::string& s : tolvtest::CorpusSongs())
    if (s.size() > 3 && s.compare(s.size() - 3, 3, ".it") == 0) song = s;
  ASSERT_FALSE(song.empty());
  const std::string out = TestFile("demo-trackview");
  std::filesystem::remove_all(out);
  // Keys go in before the frame of that (0-based) number: files 1 to 3 show
  // the channel page, 4 and 5 the instruments, 6 the synthesizers.
  const RunResult r = DemoRender("--skin trackview.skin --song " + Quote(song) +
                                 " --frames 6 --key 3:2 --key 5:3 " + Quote(out));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> frames;
  for (int i = 1; i <= 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", i);
    ASSERT_TRUE(std::filesystem::is_regular_file(out + name)) << name;
    frames.push_back(Slurp(out + name));
  }
  EXPECT_NE(frames[1], frames[3]);  // channels / instruments
  EXPECT_NE(frames[3], frames[5]);  // instruments / synthesizers
  EXPECT_NE(frames[1], frames[5]);
  std::filesystem::remove_all(out);
}

TEST(DemoRenderTool, FileSelectorOverADirectoryWithScriptedKeys) {
  const std::string dir = TestFile("demo-selector");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/sub");
  tolvtest::WriteBytes(dir + "/mod.alpha", "Alpha tune");
  tolvtest::WriteBytes(dir + "/notes.txt", "Notes for the selector\r\n\tindented line\r\n");
  tolvtest::WriteBytes(dir + "/selector.skin", "loaddemo 24 browsel.demoplug\nputdemo 24 0 100\nsetfiler\n");
  const std::string out = dir + "/frames";
  // Down past "..", "frames", "sub" and mod.alpha to notes.txt, then Enter
  // shows it in the text viewer.
  const RunResult r = Render(
      "--skin selector.skin --frames 9 --every 3 --key 2:down --key 3:down "
      "--key 4:down --key 5:down --key 6:enter " +
          Quote(out),
      dir, "", 120, "tolv-demo-render");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"/frame-0003.png", "/frame-0006.png", "/frame-0009.png"})
    ASSERT_TRUE(std::filesystem::is_regular_file(out + name)) << name;
  EXPECT_NE(Slurp(out + "/frame-0003.png"), Slurp(out + "/frame-0006.png"));
  EXPECT_NE(Slurp(out + "/frame-0006.png"), Slurp(out + "/frame-0009.png"));
  std::filesystem::remove_all(dir);
}

TEST(DemoRenderTool, ExitStatusForBadArgumentsSongsAndSkins) {
  const std::string out = TestFile("demo-fail");
  const std::string junk = TestFile("junk.mod");
  tolvtest::WriteBytes(junk, "not a module at all");
  struct Case {
    std::string args;
    int status;
    std::string why = "";  // what the one line on standard error says, where it matters
  } cases[] = {{"", 2},
               {"--frames 0 " + out, 2},
               {"--every x " + out, 2},
               {"--key 3 " + out, 2},
               {"--key 3:nokey " + out, 2},
               // A key code as a number, decimal or hexadecimal, 1..255.
               {"--frames 3 --key 1:112 --key 2:70 " + out, 0},
               // A key for a frame that never comes is a mistake, not a key passed over.
               {"--frames 2 --key 2:70 " + out, 2, "--key for frame 2: it never comes (--frames 2"},
               {"--key 100:i " + out, 2, "--key for frame 100: it never comes (--frames 100"},
               {"--frames 2 --key 1:0x70 " + out, 0},
               {"--key 1:256 " + out, 2},
               {"--key 1:00 " + out, 2},
               {"--key 1:12x " + out, 2},
               {"--tone 440 --song a.mod " + out, 2},
               {"--wobble " + out, 2},
               {"-x " + out, 2, "unknown option -x"},
               {"-", 2, "OUTDIR - is no folder"},
               // Read as the other tools read their command lines.
               {"--frames=2 --every=2 " + out, 0},
               {"--frames 2 -- " + out, 0},
               {"--frames", 2},
               {out + " " + out, 2},
               // A song that does not load is named with the reason, as the other tools give it.
               {"--song " + Quote(TestFile("absent.mod")) + " " + out, 1,
                "cannot load " + TestFile("absent.mod") + ": No such file or directory"},
               {"--song " + Quote(junk) + " " + out, 1,
                "cannot load " + junk + ": not a file the MOD Loader reads, or a damaged one"},
               {"--skin " + Quote(TestFile("absent.skin")) + " " + out, 1}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(out);
    const RunResult r = DemoRender(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    if (!c.why.empty()) {
      EXPECT_NE(r.err.find(c.why), std::string::npos) << c.args << ": " << r.err;
    }
    // A run that fails makes no OUTDIR.
    if (c.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
    }
  }
  std::filesystem::remove_all(out);
  std::filesystem::remove(junk);
}

// A frame is never written over what the run reads: a skin kept in OUTDIR
// under a frame's name is refused before any frame is written.
TEST(DemoRenderTool, AFrameIsNeverWrittenOverTheSkin) {
  const std::string out = TestFile("demo-own");
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  const std::string skin = out + "/frame-0002.png";
  const std::string skinBytes = Slurp(tolvtest::RunDir() + "/startup.skin");
  tolvtest::WriteBytes(skin, skinBytes);
  const RunResult r = DemoRender("--skin " + Quote(skin) + " --frames 2 " + Quote(out));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write " + skin + ": the same file as the skin "), std::string::npos) << r.err;
  EXPECT_TRUE(Slurp(skin) == skinBytes) << "the skin was written over";
  EXPECT_FALSE(std::filesystem::exists(out + "/frame-0001.png")) << "a frame was written first";
  std::filesystem::remove_all(out);
}

}  // namespace
