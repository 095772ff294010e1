// The three loader libraries as the player uses them: registered from the
// shipped settings file, chosen by extension, loading the songs the tests
// write, probing headers, and failing without swapping in a song.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixtures.h"
#include "LoaderInfo.h"
#include "loading/LoaderList.h"

namespace {

using loadertest::TempDir;

// Every test starts from the registry the settings file builds. SetUp fails unless each of the
// three keys is registered with its library loaded.
class LoaderLibraries : public testing::Test {
 protected:
  void SetUp() override {
    list.libraries = &modules.libraries;  // bare names from bin/, as beside the program
    // AddExtensionsFromFile must report a count above zero.
    ASSERT_GT(list.AddExtensionsFromFile((tolvtest::RunDir() + "/tolv.ini").c_str()), 0);
    for (const char* ext : {"hvm", "bms", "cym"}) {
      bool found = false;
      for (int i = 0; i < list.count; ++i)
        found |= std::strcmp(list.Get(i)->key, ext) == 0 && list.Get(i)->IsLoaded();
      ASSERT_TRUE(found) << ext;
    }
  }
  // A linear search by key that gives null when no loader has it.
  CLoader* ByKey(const char* key) {
    for (int i = 0; i < list.count; ++i)
      if (std::strcmp(list.Get(i)->key, key) == 0) return list.Get(i);
    return nullptr;
  }
  // The members are initialized in the order they are declared. `services` reads `modules` and
  // `list`, and `song` reads `services`, so moving them would use members not yet built.
  loadertest::BinModuleCache modules;
  CLoaderList list;
  // The registry's services, the synth libraries counted in the cache.
  const SongServices services = modules.For(list.Services());
  CSong song{services};
};

// Each loader's info record matches its key. Its format answer maps back to it through
// FindByFormat, and the unknown message 99 answers 0.
TEST_F(LoaderLibraries, InfoRecords) {
  struct Row {
    const char *key, *title, *name, *extensions;
    int32_t format;
  };
  for (const Row& r : std::vector<Row>{{"hvm", "Halvoran MML Loader", "MML Loader", "hvm", FormatMml},
                                       {"bms", "Halvoran BMS Loader", "BMS Loader", "bms", FormatBms},
                                       {"cym", "Halvoran CYM Loader", "CYM Loader", "cym", FormatCym}}) {
    CLoader* l = ByKey(r.key);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->info.title, r.title);
    EXPECT_STREQ(l->info.name, r.name);
    EXPECT_STREQ(l->info.infoText, "");
    EXPECT_STREQ(l->info.extensions, r.extensions);
    EXPECT_EQ(l->info.streaming, 0);
    EXPECT_EQ(l->Send(LoaderMsgGetFormat, 0, 0), r.format);
    EXPECT_EQ(list.FindByFormat(r.format), l);
    EXPECT_EQ(l->Send(99, 0, 0), 0);
  }
}

TEST_F(LoaderLibraries, LoadEachKind) {
  TempDir dir("libraries");
  dir.Write("kick.wav", tolvtest::MonoWaveFile(std::vector<int16_t>(2000, 8000)));
  // The upper-case extension still picks the MML loader when the format passed is 0.
  const std::string hvm =
      dir.Write("Song.HVM",
                ".title Tune\r\n.maxchannel 2\r\n.initialize\r\n\r\n.load_wave 0 kick.wav\r\nA @0 c4 d4\r\n");
  const std::string bms = dir.Write("chart.bms", "#TITLE Chart\n#WAV01 kick.wav\n#00111:0101\n");
  std::string log = {0x20, char(0xC7), 0x28, 0x4A, 0x08, 0x08};
  log += std::string(30, '\0');
  const std::string cym = dir.Write("log.cym", log);
  ASSERT_EQ(list.OpenSong(&song, hvm.c_str(), 0, LoadFlagAll), 0);
  EXPECT_STREQ(song.title, "Tune");
  EXPECT_EQ(song.channelCount, 2);
  EXPECT_EQ(song.songLength, 96);
  ASSERT_EQ(list.OpenSong(&song, bms.c_str(), 0, LoadFlagAll), 0);
  EXPECT_STREQ(song.title, "Chart");
  EXPECT_EQ(song.channelCount, 3);
  // The CYM log is opened with its format given explicitly.
  ASSERT_EQ(list.OpenSong(&song, cym.c_str(), FormatCym, LoadFlagAll), 0);
  EXPECT_EQ(song.channelCount, 8);
  EXPECT_EQ(song.songLength, 30);
  // No loader is left active once the loads have returned.
  EXPECT_EQ(list.GetActive(), nullptr);
  // Each file also loads into a fresh song, and no track tick is negative.
  for (const std::string& f : {hvm, bms, cym}) {
    CSong other(services);
    ASSERT_EQ(list.OpenSong(&other, f.c_str(), 0, LoadFlagAll), 0) << f;
    const std::vector<int64_t> ticks = loadertest::TrackTicks(other);
    for (int64_t t : ticks) EXPECT_GE(t, 0) << f;
  }
}

// A failed load answers non-zero, so the player keeps its old song.
TEST_F(LoaderLibraries, FailuresAreReported) {
  TempDir dir("library_failures");
  // The failing inputs are an MML file without .initialize, absent files, a folder named like a
  // song, and pipes with no writer. The pipes must be refused instead of read.
  const std::vector<std::string> files = {dir.Write("noinit.hvm", ".title x\nA c4\n"), dir.File("absent.hvm"),
                                          dir.File("absent.bms"), dir.File("absent.cym"),
                                          dir.path + "/folder.bms"};
  std::filesystem::create_directories(files.back());
  mkfifo(dir.File("pipe.hvm").c_str(), 0600);
  mkfifo(dir.File("pipe.bms").c_str(), 0600);
  mkfifo(dir.File("pipe.cym").c_str(), 0600);
  std::vector<std::string> all = files;
  for (const char* p : {"pipe.hvm", "pipe.bms", "pipe.cym"}) all.push_back(dir.File(p));
  for (const std::string& f : all) EXPECT_EQ(list.OpenSong(&song, f.c_str(), 0, LoadFlagAll), 1) << f;
}

// The CYM loader without its synth library fails.
TEST_F(LoaderLibraries, CymWithoutTheSynthFails) {
  TempDir dir("nosynth");
  const std::string cym = dir.Write("log.cym", std::string(4, '\0'));
  // The registry's own services count libraries in the standalone cache,
  // which looks beside the test program only.
  CSong other(list.Services());
  // The same bytes fail here because this song's services cannot find the synth library.
  EXPECT_EQ(list.OpenSong(&other, cym.c_str(), 0, LoadFlagAll), 1);
}

TEST_F(LoaderLibraries, ProbesThroughTheDevice) {
  struct Row {
    const char* path;
    std::string header;
    int32_t format;
    const char* title;
    int32_t channels;
  };
  for (const Row& r : std::vector<Row>{{"a/Tune.hvm", ".title Tune\r\n", FormatMml, "Tune", 0},
                                       {"x.bms", "#PLAYER 1\n#TITLE Chart\n", FormatBms, "Chart", 4},
                                       {"dump.CYM", std::string("\x28\x4A\0", 3), FormatCym, "", 0}}) {
    // The buffer is one byte longer than the header and zero-filled, so the header text always
    // ends in a NUL.
    uint8_t header[LoaderFileHeaderBytes + 1] = {};
    std::memcpy(header, r.header.data(), r.header.size());
    LoaderFileInfo info = {};
    std::strcpy(info.path, r.path);
    // Each probe must be accepted and report its format, its title and its channel count.
    EXPECT_EQ(song.liveDevice->ProbeFile(header, &info), 1) << r.path;
    EXPECT_EQ(info.formatId, r.format) << r.path;
    EXPECT_STREQ(info.title, r.title);
    EXPECT_EQ(info.channels, r.channels);
  }
}

}  // namespace
