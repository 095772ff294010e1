// tolv-render on MDX and ZMD songs with the test drivers named in
// drvsel.dat: the driver plays, the song renders silence, one status query
// per 44100 rendered frames until the driver's song ends.
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "DriverFixtures.h"

namespace {

using drivertest::DriverEnv;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Rendered {
  int status = -1;
  std::string out, err, wave;
};

Rendered Render(const DriverEnv& env, const std::string& song) {
  Rendered r;
  const std::string cmd = Quote(tolvtest::BinDir() + "/tolv-render") + " --ini " +
                          Quote(tolvtest::RunDir() + "/tolv.ini") + " " + Quote(song) +
                          " out.wav >out.txt 2>err.txt";
  const int s = std::system(cmd.c_str());
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.out = tolvtest::ReadBytes(env.File("out.txt"));
  r.err = tolvtest::ReadBytes(env.File("err.txt"));
  r.wave = tolvtest::ReadBytes(env.File("out.wav"));
  return r;
}

bool Silent(const std::string& wave) {
  const size_t data = wave.find("data");
  if (data == std::string::npos || wave.size() <= data + 8) return false;
  for (size_t i = data + 8; i < wave.size(); ++i)
    if (wave[i] != 0) return false;
  return true;
}

TEST(DriverRender, MdxPlaysUntilTheDriversSongEnds) {
  DriverEnv env;
  env.Select(drivertest::FakeMdxDriver());
  env.Write("song.mdx", "Rendered\r\nquery status=0\r\nquery status=0\r\nquery status=0\r\nend\r\n");
  const Rendered r = Render(env, "song.mdx");
  EXPECT_EQ(r.status, 0) << r.err;
  // Blocks of 11040 frames: a mirror after every fourth (44160 frames);
  // the fourth query finds the driver's song ended.
  EXPECT_NE(r.out.find("frames=176640 "), std::string::npos) << r.out;
  EXPECT_TRUE(Silent(r.wave));
  EXPECT_TRUE(env.Has("argv 1 " + env.File("song.mdx")));
  EXPECT_EQ(env.Count("status"), 4);
  // The song's reset at exit closes the driver's window.
  EXPECT_TRUE(env.WaitFor("exit"));
}

TEST(DriverRender, ZmdRendersOneBlock) {
  DriverEnv env;
  env.Select("/nonexistent/mdxdrv", drivertest::FakeZmDriver());
  env.Write("x.zmd", std::string("\x10ZmuSiC\x01\x02Title\0", 15));
  const Rendered r = Render(env, "x.zmd");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("frames=11040 "), std::string::npos) << r.out;
  EXPECT_TRUE(Silent(r.wave));
  EXPECT_TRUE(env.WaitFor("argv 1 -D" + env.File("x.zmd")));
}

TEST(DriverRender, WithoutADriverTheLoadFails) {
  DriverEnv env;
  env.Select(env.File("no-such-driver"), env.File("no-such-driver"));
  env.Write("y.mdx", "Y\r\n");
  env.Write("y.zms", ".comment y\r\n");
  for (const char* song : {"y.mdx", "y.zms"}) {
    const Rendered r = Render(env, song);
    EXPECT_EQ(r.status, 1) << song;
    EXPECT_NE(r.err.find(song), std::string::npos) << r.err;
  }
}

}  // namespace
