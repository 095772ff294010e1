// The player's settings read: the output keys with their defaults and
// clamps, the loader lines of [extensions], and the start-up keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "LoaderInfo.h"
#include "base/Settings.h"
#include "loading/LoaderList.h"
#include "player/resources/OutputSettings.h"
#include "player/resources/StartupSettings.h"
#include "support/Scratch.h"
#include "support/platform/FakeLibraries.h"

namespace {

// Every call rewrites the same scratch tolv.ini, so a returned CSettings reads whatever text was
// stored last.
CSettings Store(const std::string& text) {
  const std::string path = tolvtest::ScratchDir("playersettings") + "/tolv.ini";
  tolvtest::WriteBytes(path, text);
  CSettings s;
  s.SetPath(path.c_str());
  return s;
}

struct OutputCase {
  const char* lines;  // the [tolv] section's lines
  int32_t mixbufsize, timerperiod, mixbufnum, leadBuffers, rendcnt;
};

TEST(OutputSettings, DefaultsAndClamps) {
  // mixbufnum is raised to 3 and cut to 8. With no leadbufnum, the lead default comes from the
  // uncut count: 9 gives 8. A lead above the clamped count falls back to the count minus one: 3
  // with 5 gives 2. Values of 0 or below take the default 250, while large ones are clamped to
  // 10000. A leading 0 reads as octal, so 010 gives 8. 0x384 is 900, the same as the rendcnt
  // default.
  const OutputCase cases[] = {
      {"", 250, 250, 3, 2, 900},
      {"mixbufnum=1\n", 250, 250, 3, 2, 900},  // lead default 0, raised to 2
      {"mixbufnum=3\nleadbufnum=3\n", 250, 250, 3, 3, 900},
      {"mixbufnum=3\nleadbufnum=5\n", 250, 250, 3, 2, 900},
      {"mixbufnum=6\n", 250, 250, 6, 5, 900},
      {"mixbufnum=-2147483648\n", 250, 250, 3, 2, 900},
      // The ring holds 8 buffers: a larger count is brought to 8 first.
      {"mixbufnum=8\n", 250, 250, 8, 7, 900},
      {"mixbufnum=9\n", 250, 250, 8, 8, 900},  // the lead default 8 equals the count
      {"mixbufnum=2147483647\nleadbufnum=2147483647\n", 250, 250, 8, 7, 900},
      {"mixbufnum=20\nleadbufnum=8\n", 250, 250, 8, 8, 900},
      {"rendcnt=0\n", 250, 250, 3, 2, 900},
      {"rendcnt=-5\n", 250, 250, 3, 2, 900},
      {"rendcnt=0x384\n", 250, 250, 3, 2, 900},
      {"rendcnt=1200\n", 250, 250, 3, 2, 1200},
      {"mixbufsize=010\n", 8, 250, 3, 2, 900},
      {"mixbufsize=0\ntimerperiod=-3\n", 250, 250, 3, 2, 900},
      {"mixbufsize=10000\ntimerperiod=10001\n", 10000, 10000, 3, 2, 900},
      {"mixbufsize=99999999999\ntimerperiod=1\n", 10000, 1, 3, 2, 900},
      {"mixbufsize=40 ;comment\n", 40, 250, 3, 2, 900},
      {"mixbufsize=fast\n", 250, 250, 3, 2, 900},
  };
  for (const OutputCase& c : cases) {
    // Each case's lines are placed under a [tolv] header.
    const OutputSettings s = ReadOutputSettings(Store(std::string("[tolv]\n") + c.lines));
    EXPECT_EQ(s.mixbufsize, c.mixbufsize) << c.lines;
    EXPECT_EQ(s.timerperiod, c.timerperiod) << c.lines;
    EXPECT_EQ(s.mixbufnum, c.mixbufnum) << c.lines;
    EXPECT_EQ(s.leadBuffers, c.leadBuffers) << c.lines;
    EXPECT_EQ(s.rendcnt, c.rendcnt) << c.lines;
  }
}

TEST(OutputSettings, EveryKey) {
  const OutputSettings s = ReadOutputSettings(
      Store("[tolv]\r\nwavedevID=2\r\nmididevID=0x3\r\ntimer=0\r\nwavemix=0\r\nmixingamp=2.5 ;loud\r\n"
            "[tolv]\r\nwavemix=1\r\n"));
  EXPECT_EQ(s.waveDevice, 2);
  EXPECT_EQ(s.midiDevice, 3);
  EXPECT_EQ(s.timer, 0);
  EXPECT_EQ(s.wavemix, 0);  // the first section that has it
  EXPECT_DOUBLE_EQ(s.mixingAmp, 2.5);

  // rendcnt's default is the player's current value.
  EXPECT_EQ(ReadOutputSettings(Store("[tolv]\n"), 700).rendcnt, 700);
  // Here the value "x" is no number, and a negative current value is not kept, so rendcnt falls
  // back to 900.
  EXPECT_EQ(ReadOutputSettings(Store("[tolv]\nrendcnt=x\n"), -1).rendcnt, 900);
}

TEST(OutputSettings, MissingFileGivesEveryDefaultAndNoLoaders) {
  CSettings settings;
  settings.SetPath((tolvtest::ScratchDir("playersettings") + "/absent.ini").c_str());
  const OutputSettings s = ReadOutputSettings(settings);
  // A default-constructed OutputSettings gives the expected wave device without naming a number.
  const OutputSettings d;
  EXPECT_EQ(s.waveDevice, d.waveDevice);
  EXPECT_EQ(s.mixbufsize, 250);
  EXPECT_EQ(s.timerperiod, 250);
  EXPECT_EQ(s.timer, 2);
  EXPECT_EQ(s.mixbufnum, 3);
  EXPECT_EQ(s.leadBuffers, 2);
  EXPECT_EQ(s.rendcnt, 900);
  EXPECT_EQ(s.wavemix, 1);
  EXPECT_DOUBLE_EQ(s.mixingAmp, 1.0);
  FakeLibraries libs;
  CLoaderList list;
  list.libraries = &libs;
  // A missing file makes RegisterExtensions return -1 and register nothing.
  EXPECT_EQ(RegisterExtensions(settings, list), -1);
  EXPECT_EQ(list.count, 0);
}

TEST(RegisterExtensions, LinesInFileOrder) {
  FakeLibraries libs;  // no library loads: the module names bind the built-in readers
  CLoaderList list;
  list.libraries = &libs;
  const CSettings s = Store(
      "[extensions]\r\nmod=loadmod,extra\r\n loadit=loadit\r\nxyz=nosuchlib\r\n"
      "s3m=loads3m ;comment\r\nmid=loadmid\r\nmod=loadxm\r\n");
  // The 4 counts lines that bound a loader, including the later mod line that replaced an earlier
  // one; nosuchlib and the commented s3m line bind nothing.
  EXPECT_EQ(RegisterExtensions(s, list), 4);
  ASSERT_EQ(list.count, 3);
  EXPECT_STREQ(list.Get(0)->key, "mod");
  EXPECT_STREQ(list.Get(0)->info.name, "XM Loader");  // the later line replaces it in place
  EXPECT_STREQ(list.Get(1)->key, " loadit");          // the blank is part of the key
  EXPECT_STREQ(list.Get(1)->info.name, "IT Loader");
  EXPECT_STREQ(list.Get(2)->key, "mid");  // "loads3m ;comment" names no module
}

TEST(StartupSettings, KeysAndFolders) {
  const std::string dir = tolvtest::ScratchDir("startup");
  // demos/sub must exist so that demos\sub\.. can be resolved to demos.
  ASSERT_EQ(system(("mkdir -p '" + dir + "/demos/sub'").c_str()), 0);
  tolvtest::WriteBytes(dir + "/tolv.ini",
                       "[tolv]\nstartup=skin\\default.txt\nhotkey=2\n"
                       "[paths]\ntemp=" +
                           dir +
                           "\\tmp\ndemoparts=demos\\sub\\..\n"
                           "[video]\nDXBack=1\nDXFlip=0x2\n");
  tolvtest::InDirectory here(dir);
  CSettings settings;
  settings.SetNames("tolv");
  const StartupSettings s = ReadStartupSettings(settings);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // startDirectory is the working directory at the time of the read.
  EXPECT_EQ(s.startDirectory, cwd);
  EXPECT_EQ(s.startup, "skin\\default.txt");  // a script name is the skin's business
  EXPECT_EQ(s.hotkey, 2);
  // Backslashes become slashes, and a trailing slash is added.
  EXPECT_EQ(s.temp, dir + "/tmp/");
  // A relative demoparts is resolved against the working directory, with .. collapsed.
  EXPECT_EQ(s.demoparts, std::string(cwd) + "/demos");
  EXPECT_EQ(s.dxBack, 1);
  EXPECT_EQ(s.dxFlip, 2);
}

TEST(StartupSettings, DefaultsAndLimits) {
  const std::string dir = tolvtest::ScratchDir("startup");
  tolvtest::InDirectory here(dir);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  struct Case {
    std::string text;
    const char* tmpdir;  // $TMPDIR, null: unset
    std::string temp, demoparts, startup;
    bool warns;
  };
  // 127 characters is the longest startup that is kept; one more drops it with a warning, and a
  // 260-character path is too long for temp or demoparts.
  const std::string here127(127, 's'), long260(260, 'd');
  const Case cases[] = {
      {"", "/var/tmp", "/var/tmp/", cwd, "", false},
      {"[paths]\ntemp=\ndemoparts=\n", "/scratch/", "/scratch/", cwd, "", false},
      {"[paths]\ntemp=\n", nullptr, std::string(P_tmpdir) + (std::string(P_tmpdir).back() == '/' ? "" : "/"),
       cwd, "", false},
      {"[paths]\ntemp=/t\ndemoparts=no such folder\n", "/x", "/t/", cwd, "", false},
      {"[paths]\ndemoparts=tolv.ini\n", "/x", "/x/", cwd, "", false},  // a file is no folder
      {"[paths]\ndemoparts=.\\\n", "/x", "/x/", cwd, "", false},
      {"[tolv]\nstartup=" + here127 + "\n", "/x", "/x/", cwd, here127, false},
      {"[tolv]\nstartup=" + here127 + "s\n", "/x", "/x/", cwd, "", true},
      {"[paths]\ntemp=/" + long260 + "\n", "/x", "/x/", cwd, "", true},
      {"[paths]\ndemoparts=/" + long260 + "\n", "/x", "/x/", cwd, "", true},
  };
  for (const Case& c : cases) {
    tolvtest::WriteBytes(dir + "/tolv.ini", c.text);
    // An empty or unusable temp falls back to $TMPDIR, or to P_tmpdir when it is unset, always
    // with one trailing slash.
    if (c.tmpdir)
      setenv("TMPDIR", c.tmpdir, 1);
    else
      unsetenv("TMPDIR");
    CSettings settings;
    settings.SetNames("tolv");
    testing::internal::CaptureStderr();
    const StartupSettings s = ReadStartupSettings(settings);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.temp, c.temp) << c.text;
    EXPECT_EQ(s.demoparts, c.demoparts) << c.text;
    EXPECT_EQ(s.startup, c.startup) << c.text;
    EXPECT_EQ(s.hotkey, 0);
    EXPECT_EQ(!err.empty(), c.warns) << c.text << err;
    // A rejected value gives exactly one warning line, and an accepted case gives none.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.warns ? 1 : 0) << err;
  }
}

}  // namespace
