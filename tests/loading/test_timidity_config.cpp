// timidity.cfg lines: directories, banks, drum sets, included files,
// amplification, TAB and CR LF lines, the base directory and its limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "MidiFixtures.h"
#include "base/BoundedFile.h"
#include "base/LastError.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/midi/TimidityConfig.h"

using namespace miditest;

namespace {

class TimidityConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ScratchDir();
    song = std::make_unique<CSong>();
    song->Create(16, 16, 8, 2, 3, 0);
    GusWave w;
    w.data = std::vector<uint8_t>(16, 10);  // 8-bit value 10: amplification shows in the data
    patch = GusPatch({w});
    WriteFile(dir + "/patches/piano.pat", patch);
    WriteFile(dir + "/patches/organ.pat", patch);
    WriteFile(dir + "/other/organ.pat", patch);
    std::fill(used, used + 256, 0);
  }
  int Run(const std::string& cfg, const int32_t* programs) {
    WriteText(dir + "/timidity.cfg", cfg);
    return LoadTimidityConfig(song.get(), "timidity.cfg", programs, dir.c_str());
  }
  // The instrument of (program, bank) when a patch was loaded into it.
  CInstrument* Loaded(int program, int bank) {
    CInstrument* i = song->FindInstrument(program, bank, 0);
    return i && i->GetSampleForKey(60) ? i : nullptr;
  }
  int Level(int program, int bank) {
    CInstrument* i = Loaded(program, bank);
    return i ? i->GetSampleForKey(60)->data[0] - 0x80 : -1;
  }

  std::string dir;
  std::unique_ptr<CSong> song;
  std::vector<uint8_t> patch;
  int32_t used[256];
};

TEST_F(TimidityConfig, ProgramLines) {
  struct Case {
    const char* what;
    std::string cfg;
    int program, bank, level;
  };
  const Case cases[] = {
      {"amp in the third token", "dir patches\n0 piano amp=120\n", 0, 0, 12},
      {"no options", "dir patches\n0 piano\n", 0, 0, 10},
      {"amp as the second token", "dir patches\n0 amp=120 piano\n", 0, 0, -1},
      {"bank 0", "dir patches\nbank 2\nbank 0\n5 piano.pat\n", 5, 0, 10},
      {"a bank the library lacks is passed over", "dir patches\nbank 2\n5 piano\nbank 0\n6 piano\n", 6, 0,
       10},
      {"CR LF lines", "dir patches\r\nbank 0\r\n7 piano amp=50\r\n", 7, 0, 5},
      {"TAB separators", "dir\tpatches\n7\tpiano\tamp=200\n", 7, 0, 20},
      {"blank before a TAB", "dir patches\n 7\tpiano\n", 7, 0, 10},
      {"a line beginning with a TAB is skipped", "dir patches\n\t7 piano\n", 7, 0, -1},
      {"a comment ends the line", "dir patches\n7 # piano\n", 7, 0, -1},
      {"quoted name", "dir patches\n7 \"piano.pat\"\n", 7, 0, 10},
      {"backslash separators", "dir .\\patches\\\n7 piano\n", 7, 0, 10},
      {"second directory", "dir nowhere\ndir other\n7 organ\n", 7, 0, 10},
      {"first directory wins", "dir patches\ndir other\n7 organ amp=30\n", 7, 0, 3},
      {"no directory", "7 piano\n", 7, 0, -1},
      {"absolute path", "7 " + dir + "/patches/piano.pat\n", 7, 0, 10},
      {"program above 255 ignored", "dir patches\n300 piano\n", 300 & 255, 0, -1},
      {"root changes the base", "root patches\ndir .\n7 piano\n", 7, 0, 10},
  };
  for (const Case& c : cases) {
    song->Create(16, 16, 8, 2, 3, 0);
    EXPECT_EQ(Run(c.cfg, nullptr), 0) << c.what;
    EXPECT_EQ(Level(c.program, c.bank), c.level) << c.what;
  }
}

TEST_F(TimidityConfig, OnlyUsedProgramsLoad) {
  used[0] = 1;
  ASSERT_EQ(Run("dir patches\n0 piano\n1 piano\n", used), 0);
  EXPECT_NE(Loaded(0, 0), nullptr);
  EXPECT_EQ(Loaded(1, 0), nullptr);
  EXPECT_EQ(song->FindInstrument(1, 0, 0), nullptr);
}

// A patch that several program lines name is read once per load: the
// programs at one amplification share its samples, another amplification
// gets samples of its own, and a damaged patch fails every line that names
// it, each going on to the next directory.
TEST_F(TimidityConfig, APatchNamedTwiceIsReadOnce) {
  WriteFile(dir + "/patches/broken.pat", std::vector<uint8_t>(patch.begin(), patch.begin() + 250));
  WriteFile(dir + "/other/broken.pat", patch);
  struct Case {
    const char* what;
    std::string cfg;
    int first, second;  // programs
    bool shared;        // the same sample
    int level;          // of the second
  };
  const Case cases[] = {
      {"same amplification", "dir patches\n0 piano\n1 piano.pat\n", 0, 1, true, 10},
      {"other amplification", "dir patches\n0 piano\n1 piano amp=200\n", 0, 1, false, 20},
      {"another patch", "dir patches\n0 piano\n1 organ\n", 0, 1, false, 10},
      {"damaged in the first directory", "dir patches\ndir other\n0 broken\n1 broken\n", 0, 1, true, 10},
  };
  for (const Case& c : cases) {
    song->Create(16, 16, 8, 2, 3, 0);
    ASSERT_EQ(Run(c.cfg, nullptr), 0) << c.what;
    CInstrument* first = Loaded(c.first, 0);
    CInstrument* second = Loaded(c.second, 0);
    ASSERT_NE(first, nullptr) << c.what;
    ASSERT_NE(second, nullptr) << c.what;
    EXPECT_EQ(first->keys[60].sample == second->keys[60].sample, c.shared) << c.what;
    EXPECT_EQ(Level(c.second, 0), c.level) << c.what;
  }
}

TEST_F(TimidityConfig, SourceStartsWithBankZeroAndSharesTheDirectories) {
  // Only bank 0 exists in the song's library: a drum set stands for the
  // bank that the included file must not carry back.
  WriteText(dir + "/inc.cfg", "4 piano\ndrumset 0\n");
  ASSERT_EQ(Run("dir patches\ndrumset 0\nsource inc.cfg\n50 piano\nsource missing.cfg\n51 piano\n", nullptr),
            0);
  EXPECT_NE(Loaded(4, 0), nullptr);  // the included file starts at bank 0, melodic
  CInstrument* drums = song->FindInstrument(128, 0, 0);
  ASSERT_NE(drums, nullptr);
  EXPECT_NE(drums->GetSampleForKey(50), nullptr);  // the including file's section goes on
  EXPECT_NE(drums->GetSampleForKey(51), nullptr);  // a missing include is passed over
  EXPECT_EQ(Loaded(50, 0), nullptr);
}

TEST_F(TimidityConfig, SourceNestingIsBounded) {
  WriteText(dir + "/loop.cfg", "source loop.cfg\n");
  ASSERT_EQ(Run("source loop.cfg\ndir patches\n3 piano\n", nullptr), 0);
  EXPECT_NE(Loaded(3, 0), nullptr);
}

// Files that source themselves, or each other, are read once per chain; a
// fan-out of distinct files ends at the limit of files per configuration.
// Without both, "source" lines 16 deep read files 2^16 or 3^16 times.
TEST_F(TimidityConfig, SourceLoopsAndFanOutsEnd) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // timidity.cfg first
    int filesRead;
  };
  const std::string self2 = "dir patches\nsource timidity.cfg\nsource timidity.cfg\n";
  std::string fan = "dir patches\n", leaf = "";
  for (int i = 0; i < 3; ++i) fan += "source f.cfg\n";
  const Case cases[] = {
      {"sources itself once", {{"timidity.cfg", "dir patches\nsource timidity.cfg\n"}}, 1},
      {"sources itself twice", {{"timidity.cfg", self2}}, 1},
      {"sources itself thrice", {{"timidity.cfg", self2 + "source ./timidity.cfg\n"}}, 1},
      {"mutual",
       {{"timidity.cfg", "dir patches\nsource b.cfg\nsource b.cfg\n"}, {"b.cfg", "source timidity.cfg\n"}},
       3},
      {"fan-out of distinct files",
       {{"timidity.cfg", fan},
        {"f.cfg", "source g.cfg\nsource g.cfg\nsource g.cfg\n"},
        {"g.cfg", "source h.cfg\nsource h.cfg\nsource h.cfg\n"},
        {"h.cfg", "source i.cfg\nsource i.cfg\n"},
        {"i.cfg", "source j.cfg\nsource j.cfg\n"},
        {"j.cfg", "source k.cfg\n"},
        {"k.cfg", ""}},
       TimidityConfigState::MaxFiles},
  };
  for (const Case& c : cases) {
    for (const auto& [name, text] : c.files) WriteText(dir + "/" + name, text + "3 piano\n");
    song->Create(16, 16, 8, 2, 3, 0);
    TimidityConfigState state;
    state.baseDirectory = dir + "/";
    EXPECT_EQ(ParseTimidityConfig(song.get(), "timidity.cfg", state), 0) << c.what;
    EXPECT_EQ(state.filesRead, c.filesRead) << c.what;
    EXPECT_TRUE(state.reading.empty()) << c.what;
    EXPECT_EQ(state.directories.size(), 1u) << c.what;
    EXPECT_NE(Loaded(3, 0), nullptr) << c.what;
  }
}

TEST_F(TimidityConfig, AnEmptyConfigurationIsAFailureNamingIt) {
  // An included empty file is passed over; the configuration itself empty
  // would voice nothing.
  WriteText(dir + "/empty.cfg", "");
  EXPECT_EQ(Run("source empty.cfg\ndir patches\n3 piano\n", nullptr), 0);
  EXPECT_NE(Loaded(3, 0), nullptr);
  ClearLastError(FailureSource::File);
  EXPECT_EQ(Run("", nullptr), -2);
  EXPECT_EQ(LastError(FailureSource::File), dir + "/timidity.cfg: empty file");
}

TEST_F(TimidityConfig, DrumsetMapsPatchesByNoteIntoProgram128) {
  WriteFile(dir + "/patches/kick.pat", patch);
  WriteFile(dir + "/patches/snare.pat", patch);
  used[128] = 1;
  ASSERT_EQ(Run("dir patches\ndrumset 0\n35 kick\n38 snare\nbank 0\n0 piano\n", used), 0);
  CInstrument* drums = song->FindInstrument(128, 0, 0);
  ASSERT_NE(drums, nullptr);
  EXPECT_NE(drums->GetSampleForKey(35), nullptr);
  EXPECT_NE(drums->GetSampleForKey(38), nullptr);
  EXPECT_NE(drums->keys[35].sample, drums->keys[38].sample);
  EXPECT_EQ(drums->keys[36].kind, KeyKindEmpty);
  EXPECT_EQ(song->FindInstrument(35, 0, 0), nullptr);  // not a melodic program
  EXPECT_EQ(Loaded(0, 0), nullptr);                    // program 0 is not used
  // A program 128 line of a bank section loads as the program it names.
  song->Create(16, 16, 8, 2, 3, 0);
  ASSERT_EQ(Run("dir patches\n128 piano\n", used), 0);
  EXPECT_NE(Loaded(128, 0), nullptr);
  EXPECT_EQ(Loaded(128, 0)->keys[0].kind, KeyKindSample);
}

TEST_F(TimidityConfig, LimitsOfHostileFiles) {
  std::string cfg;
  for (int i = 0; i < 40; ++i) cfg += "dir nowhere" + std::to_string(i) + "\n";
  cfg += "dir patches\n1 piano\n";  // the 41st directory is not kept
  cfg += "dir " + std::string(5000, 'x') + "\n";
  cfg += std::string(3000, 'y') + " z\n";
  cfg += "2 " + std::string(5000, 'p') + "\n";
  cfg += "99999999999999999999 piano\n";
  cfg += "bank 99999999999\n";
  cfg += std::string("3 piano\0junk", 12) + "\n";
  ASSERT_EQ(Run(cfg, nullptr), 0);
  EXPECT_EQ(Loaded(1, 0), nullptr);
}

TEST_F(TimidityConfig, MissingFileAndUnchangedWorkingDirectory) {
  char before[4096], after[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_EQ(LoadTimidityConfig(song.get(), "nothing.cfg", nullptr, dir.c_str()), -2);
  EXPECT_EQ(Run("root patches\ndir .\n0 piano\n", nullptr), 0);
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

TEST_F(TimidityConfig, ResolvesPaths) {
  EXPECT_EQ(ResolveConfigPath("/a/", "b\\c.pat"), "/a/b/c.pat");
  EXPECT_EQ(ResolveConfigPath("/a", "/x/y"), "/x/y");
  EXPECT_EQ(ResolveConfigPath("", "rel"), "rel");
  // The trail byte of a two-byte character stays as it is.
  EXPECT_EQ(ResolveConfigPath("", "\x95\x5C.pat"), "\x95\x5C.pat");
}

TEST(TimidityConfigFreepats, TheRunDirectoryConfigurationLoadsEveryProgram) {
  if (!std::filesystem::exists("/etc/timidity/freepats.cfg")) GTEST_SKIP() << "freepats is not installed";
  CSong song;
  song.Create(256, 256, 64, 16, 17, 0);
  const std::string run = tolvtest::SourceDir() + "/dist/run";
  ASSERT_EQ(LoadTimidityConfig(&song, "timidity.cfg", nullptr, run.c_str()), 0);
  // Every program and drum note that freepats.cfg lists has its sound.
  FILE* f = fopen("/etc/timidity/freepats.cfg", "r");
  ASSERT_NE(f, nullptr);
  char line[1024];
  bool drumSection = false;
  int programs = 0, notes = 0;
  CInstrument* drums = song.FindInstrument(128, 0, 0);
  ASSERT_NE(drums, nullptr);
  while (fgets(line, sizeof line, f)) {
    if (!strncmp(line, "drumset", 7)) drumSection = true;
    if (!strncmp(line, "bank", 4)) drumSection = false;
    int n = -1;
    if (sscanf(line, " %d", &n) != 1 || n < 0 || n > 127) continue;
    if (drumSection) {
      EXPECT_NE(drums->GetSampleForKey(n), nullptr) << "drum " << n;
      ++notes;
    } else {
      CInstrument* i = song.FindInstrument(n, 0, 0);
      EXPECT_TRUE(i && i->GetSampleForKey(60)) << "program " << n;
      ++programs;
    }
  }
  fclose(f);
  EXPECT_GT(programs, 60);
  EXPECT_GT(notes, 50);
}

}  // namespace
