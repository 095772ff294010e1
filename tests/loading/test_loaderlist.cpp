// The loader registry: registration from settings lines, the choice of a
// loader for a file, the message order, the active streaming loader, the
// file filter and the device slots that ask the registry.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"
#include "loading/BuiltinReaders.h"
#include "loading/LoaderList.h"
#include "loading/midi/InstrumentFile.h"
#include "support/TestPaths.h"
#include "support/platform/FakeLibraries.h"

namespace {

// Fake loader libraries: loader n logs every message and answers from its
// row of the table.
struct Logged {
  int loader;
  int32_t message;
  intptr_t a, b;
};
std::vector<Logged> logged;

struct FakeAnswers {
  int32_t format = 0;
  int32_t load = 0;
  int32_t probe = 0;
  int32_t render = 0;  // 0: all frames
};
constexpr int kFakes = 6;
FakeAnswers answers[kFakes];
LoaderInfo infos[kFakes];

template <int N>
int32_t FakeProc(int32_t message, intptr_t a, intptr_t b) {
  logged.push_back({N, message, a, b});
  switch (message) {
    case LoaderMsgLoad:
      return answers[N].load;
    case LoaderMsgGetFormat:
      return answers[N].format;
    case LoaderMsgProbeFile:
      return answers[N].probe;
    case LoaderMsgRender:
      return answers[N].render ? answers[N].render : int32_t(b);
    case LoaderMsgGetPlayState:
      return 1;
    default:
      return 0;
  }
}
template <int N>
const void* FakeGetInfo(int32_t) {
  return &infos[N];
}

LoaderProc procs[kFakes] = {FakeProc<0>, FakeProc<1>, FakeProc<2>, FakeProc<3>, FakeProc<4>, FakeProc<5>};
void* getInfos[kFakes] = {(void*)FakeGetInfo<0>, (void*)FakeGetInfo<1>, (void*)FakeGetInfo<2>,
                          (void*)FakeGetInfo<3>, (void*)FakeGetInfo<4>, (void*)FakeGetInfo<5>};

class LoaderListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logged.clear();
    for (int n = 0; n < kFakes; ++n) {
      answers[n] = {};
      infos[n] = {
          .version = LoaderInfoVersion,
          .title = "Fake",
          .name = names[n],
          .infoText = "",
          .extensions = extensions[n],
          .proc = procs[n],
          .streaming = 0,
      };
    }
    list.libraries = &libs;
    for (int n = 0; n < kFakes; ++n) libs.Add(files[n], {{"GetInfo", getInfos[n]}});
    libs.Add("noinfo.dll", {});
  }
  // The loader numbers that got message m, in order.
  static std::vector<int> Got(int32_t m) {
    std::vector<int> who;
    for (auto& e : logged)
      if (e.message == m) who.push_back(e.loader);
    return who;
  }
  static std::vector<int32_t> MessagesOf(int loader) {
    std::vector<int32_t> ms;
    for (auto& e : logged)
      if (e.loader == loader) ms.push_back(e.message);
    return ms;
  }

  const char* files[kFakes] = {"a.dll", "b.dll", "c.dll", "d.dll", "loadmod", "e.dll"};
  const char* names[kFakes] = {"A", "B", "C", "D", "ModLib", "E"};
  const char* extensions[kFakes] = {"aaa", "bbb\nmod\n", "ccc\nmod", "", "mod", "eee"};
  FakeLibraries libs;
  CLoaderList list;
  CSong song;
};

// Settings lines to registry state.
TEST_F(LoaderListTest, RegistrationTable) {
  struct Line {
    const char* key;
    const char* value;
    int32_t result;
  };
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::vector<std::pair<std::string, std::string>> state;  // key, loader name
  };
  const std::vector<Case> cases = {
      {"built-in readers by name",
       {{"s3m", "loads3m", 1}, {"xm", "loadxm", 1}},
       {{"s3m", "S3M Loader"}, {"xm", "XM Loader"}}},
      {"a library under a built-in name wins", {{"mod", "loadmod", 1}}, {{"mod", "ModLib"}}},
      {"duplicates replace in place",
       {{"aaa", "a.dll", 1}, {"it", "loadit", 1}, {"aaa", "b.dll", 1}},
       {{"aaa", "B"}, {"it", "IT Loader"}}},
      {"unknown module registers nothing",
       {{"spc", "nothing.dll", 0}, {"mid", "loadmid", 1}},
       {{"mid", "MID Loader"}}},
      {"built-in names are case-sensitive",
       {{"it", "LoadIt", 0}, {"IT", "loadit", 1}},
       {{"IT", "IT Loader"}}},
      {"a module without GetInfo", {{"x", "noinfo.dll", 0}}, {}},
      {"a failed replacement keeps the loader",
       {{"aaa", "a.dll", 1}, {"aaa", "nothing.dll", 0}},
       {{"aaa", "A"}}},
      {"value up to its first comma", {{"aaa", "c.dll,extra", 1}}, {{"aaa", "C"}}},
      {"a key with a leading blank is its own key",
       {{"aaa", "a.dll", 1}, {" aaa", "b.dll", 1}},
       {{"aaa", "A"}, {" aaa", "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLoaderList fresh;
    fresh.libraries = &libs;
    for (const Line& l : c.lines) EXPECT_EQ(fresh.AddExtensionLine(l.key, l.value), l.result) << l.key;
    ASSERT_EQ(fresh.count, int32_t(c.state.size()));
    for (size_t i = 0; i < c.state.size(); ++i) {
      EXPECT_EQ(std::string(fresh.Get(int32_t(i))->key), c.state[i].first);
      EXPECT_EQ(std::string(fresh.Get(int32_t(i))->info.name), c.state[i].second);
    }
    EXPECT_EQ(fresh.Get(fresh.count), nullptr);
    EXPECT_EQ(fresh.Get(-1), nullptr);
  }
}

TEST_F(LoaderListTest, BadRecordsAreRefusedAndTheOldLibraryKept) {
  ASSERT_EQ(list.AddExtension("aaa", "a.dll"), 1);
  infos[1].version = 255;
  EXPECT_EQ(list.AddExtension("aaa", "b.dll"), 0);
  infos[1].version = LoaderInfoVersion;
  infos[1].proc = nullptr;
  EXPECT_EQ(list.AddExtension("aaa", "b.dll"), 0);
  EXPECT_EQ(list.count, 1);
  EXPECT_STREQ(list.Get(0)->info.name, "A");
  EXPECT_EQ(libs.OpenCount("a.dll"), 1);
  EXPECT_EQ(libs.OpenCount("b.dll"), 0);  // loaded aside and let go
  // A good replacement frees the old library.
  infos[1].proc = procs[1];
  EXPECT_EQ(list.AddExtension("aaa", "b.dll"), 1);
  EXPECT_EQ(libs.OpenCount("a.dll"), 0);
  EXPECT_EQ(libs.OpenCount("b.dll"), 1);
  // Init once per registration, no Attach before any load.
  EXPECT_EQ(MessagesOf(0), (std::vector<int32_t>{LoaderMsgInit}));
  EXPECT_EQ(MessagesOf(1), (std::vector<int32_t>{LoaderMsgInit}));
}

TEST_F(LoaderListTest, GrowingKeepsEveryLibrary) {
  char key[8];
  for (int i = 0; i < 20; ++i) {
    std::snprintf(key, sizeof key, "k%d", i);
    ASSERT_EQ(list.AddExtension(key, files[i % 4]), 1);
  }
  EXPECT_EQ(list.count, 20);
  EXPECT_EQ(list.capacity, 32);
  EXPECT_EQ(libs.TotalCloses(), 0);
  EXPECT_EQ(libs.OpenCount("a.dll"), 1);  // opened once for its five loaders
  EXPECT_STREQ(list.Get(19)->info.name, "D");
  EXPECT_STREQ(list.Get(19)->key, "k19");
}

// Start-up registers every line: the array doubles as it grows and a key is
// found without comparing every key before it, so many lines take a time
// in proportion to their number, not to its square.
TEST_F(LoaderListTest, ManyLinesRegisterInLinearTime) {
  constexpr int Lines = 16000;
  int grows = 0;
  const CLoader* array = nullptr;
  char key[16];
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < Lines; ++i) {
    std::snprintf(key, sizeof key, "k%d", i);
    ASSERT_EQ(list.AddExtension(key, files[i % 4]), 1);
    if (list.loaders != array) ++grows, array = list.loaders;
  }
  // A line of a key registered before replaces that loader in place.
  ASSERT_EQ(list.AddExtension("k7", files[1]), 1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(list.count, Lines);
  EXPECT_STREQ(list.Get(7)->info.name, "B");
  EXPECT_STREQ(list.Get(Lines - 1)->key, "k15999");
  EXPECT_LE(grows, 12) << "8, 16, 32, ... up to 16384 places";
  EXPECT_LT(list.capacity, 2 * Lines);
  // The square took 10 s and more here; two seconds leave room for a loaded
  // machine.
  EXPECT_LT(seconds, 2.0);
}

// A library that many lines name is opened once, and so is a name no
// library answers to looked up once (a built-in reader's name): each of the
// lines still registers a loader of its own, which hears its LoaderMsgInit,
// holds the library while it is registered and lets it go when it is
// replaced or unloaded; the last one let go closes it.
TEST_F(LoaderListTest, ALibraryNamedByManyLinesIsOpenedOnce) {
  constexpr int Lines = 300;
  const std::string path = tolvtest::TestDir() + "/loaderlist_many.ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("[extensions]\r\n", f);
  for (int i = 0; i < Lines; ++i) std::fprintf(f, "a%d=a.dll\r\nm%d=loadit\r\nx%d=late.dll\r\n", i, i, i);
  std::fclose(f);
  {
    CLoaderList many;
    many.libraries = &libs;
    const int asks = libs.TotalAsks();
    EXPECT_EQ(many.AddExtensionsFromFile(path.c_str()), 2 * Lines);
    // a.dll once, loadit with its two library extensions once each, and
    // late.dll once.
    EXPECT_EQ(libs.TotalAsks() - asks, 1 + 3 + 1);
    EXPECT_EQ(libs.OpenCount("a.dll"), 1);
    ASSERT_EQ(many.count, 2 * Lines);
    for (int32_t i = 0; i < many.count; ++i) {
      EXPECT_STREQ(many.Get(i)->info.name, i % 2 == 0 ? "A" : "IT Loader") << i;
    }
    EXPECT_EQ(Got(LoaderMsgInit).size(), size_t(Lines));

    // A line of its own, after the section: a library put in place since
    // is found.
    libs.Add("late.dll", {{"GetInfo", getInfos[5]}});
    EXPECT_EQ(many.AddExtension("late", "late.dll"), 1);
    // Replaced or unloaded, a loader lets go of its use only.
    EXPECT_EQ(many.AddExtension("a0", "b.dll"), 1);
    many.Get(2)->Unload();
    EXPECT_EQ(libs.OpenCount("a.dll"), 1);
    EXPECT_EQ(many.Get(4)->Send(LoaderMsgGetFormat, 0, 0), 0);
    EXPECT_EQ(MessagesOf(0).back(), LoaderMsgGetFormat);
    for (int32_t i = 4; i < 2 * Lines; i += 2) many.Get(i)->Unload();
    EXPECT_EQ(libs.OpenCount("a.dll"), 0) << "the last one let go closes it";
    EXPECT_EQ(libs.OpenCount("b.dll"), 1);
  }
  EXPECT_EQ(libs.OpenCount("b.dll"), 0);
  EXPECT_EQ(libs.OpenCount("late.dll"), 0);
}

TEST_F(LoaderListTest, RegistrationFromASettingsFile) {
  std::string path = tolvtest::TestDir() + "/loaderlist_test.ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "[tolv]\r\nmod=a.dll\r\n[extensions]\r\n; comment\r\nmod=loadmod,extra\r\n=x\r\n"
      "s3m=loads3m\r\n x;y=z\r\nmid=loadmid\r\n[video]\r\nit=loadit\r\n",
      f);
  std::fclose(f);
  EXPECT_EQ(list.AddExtensionsFromFile(path.c_str()), 3);
  ASSERT_EQ(list.count, 3);
  EXPECT_STREQ(list.Get(0)->info.name, "ModLib");
  EXPECT_STREQ(list.Get(1)->info.name, "S3M Loader");
  EXPECT_STREQ(list.Get(2)->key, "mid");
  EXPECT_EQ(list.AddExtensionsFromFile("no such file.ini"), -1);
}

// Registration for one song loads no library after the one that takes the
// song's extension, and chooses the loader that registering every line does.
TEST_F(LoaderListTest, RegistrationForOneSong) {
  struct Case {
    const char* what;
    const char* lines;
    const char* song;
    std::vector<const char*> opened, unopened;  // held at the end (a replaced library is closed)
  };
  const Case cases[] = {
      {"stops after the taker",
       "aaa=a.dll\r\nbbb=b.dll\r\nccc=c.dll\r\neee=e.dll\r\n",
       "x.MOD",
       {"a.dll", "b.dll"},
       {"c.dll", "e.dll"}},
      {"a later line replacing the taker",
       "aaa=a.dll\r\nbbb=b.dll\r\nccc=c.dll\r\nbbb=e.dll\r\n",
       "x.mod",
       {"a.dll", "c.dll", "e.dll"},
       {}},
      {"a later line replacing one before the taker",
       "aaa=a.dll\r\nbbb=b.dll\r\naaa=c.dll\r\nddd=d.dll\r\n",
       "x.mod",
       {"b.dll", "c.dll"},
       {"d.dll"}},
      {"no taker loads every line",
       "aaa=a.dll\r\nddd=d.dll\r\neee=e.dll\r\n",
       "x.mod",
       {"a.dll", "d.dll", "e.dll"},
       {}},
      {"no extension loads every line", "aaa=a.dll\r\nbbb=b.dll\r\n", "song", {"a.dll", "b.dll"}, {}},
  };
  const std::string path = tolvtest::TestDir() + "/loaderlist_song.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[extensions]\r\n", f);
    std::fputs(c.lines, f);
    std::fclose(f);
    FakeLibraries all, some;
    for (int n = 0; n < kFakes; ++n) {
      all.Add(files[n], {{"GetInfo", getInfos[n]}});
      some.Add(files[n], {{"GetInfo", getInfos[n]}});
    }
    CLoaderList full, partial;
    full.libraries = &all;
    partial.libraries = &some;
    ASSERT_GT(full.AddExtensionsFromFile(path.c_str()), 0);
    ASSERT_GT(partial.AddExtensionsForFile(path.c_str(), c.song), 0);
    for (const char* lib : c.opened) EXPECT_EQ(some.OpenCount(lib), 1) << lib;
    for (const char* lib : c.unopened) EXPECT_EQ(some.OpenCount(lib), 0) << lib;
    CSong a, b;
    EXPECT_EQ(full.OpenSong(&a, c.song, 0, LoadFlagAll), partial.OpenSong(&b, c.song, 0, LoadFlagAll));
    std::vector<int> loads = Got(LoaderMsgLoad);
    ASSERT_EQ(loads.size() % 2, 0u);
    if (!loads.empty()) {
      EXPECT_EQ(loads[0], loads[1]);
    }
    logged.clear();
  }
  EXPECT_EQ(list.AddExtensionsForFile("no such file.ini", "x.mod"), -1);
}

// The five built-in readers without their entries: the filter, their
// formats, and every load refused.
TEST_F(LoaderListTest, BuiltinReaders) {
  const BuiltinReaderTable standard = StandardReaders();
  ASSERT_EQ(standard.size(), 5u);
  BuiltinReader unbound[5];
  const BuiltinReader* unboundTable[5];
  for (size_t i = 0; i < 5; ++i) {
    unbound[i] = *standard[i];
    unbound[i].entry = nullptr;
    unboundTable[i] = &unbound[i];
  }
  CLoaderList plain(unboundTable);  // the system's libraries: none of these names loads
  for (auto [k, m] : {std::pair{"mod", "loadmod"},
                      {"s3m", "loads3m"},
                      {"xm", "loadxm"},
                      {"it", "loadit"},
                      {"mid", "loadmid"}})
    ASSERT_EQ(plain.AddExtension(k, m), 1);
  char filter[256];
  EXPECT_STREQ(plain.GetFileFilter(filter, sizeof filter), "*.mod;*.s3m;*.xm;*.it;*.mid;");
  char small[10];
  EXPECT_STREQ(plain.GetFileFilter(small, sizeof small), "*.mod;*.s");
  EXPECT_EQ(plain.GetFileFilter(small, 0), small);
  const BuiltinReader* mod = FindBuiltinReader(standard, "loadmod");
  ASSERT_NE(mod, nullptr);
  EXPECT_STREQ(mod->info.title, "Halvoran MOD Loader");
  EXPECT_EQ(mod->info.streaming, 0);
  EXPECT_EQ(FindBuiltinReader(standard, "LOADMOD"), nullptr);
  const int32_t formats[] = {FormatMod, FormatS3m, FormatXm, FormatIt, FormatMid};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(plain.GetFormat(i), formats[i]);
  EXPECT_EQ(plain.GetFormat(5), 1);
  EXPECT_EQ(plain.OpenSong(&song, "song.mod", 0, LoadFlagAll), 1);
  EXPECT_EQ(plain.OpenSong(&song, "song.mid", FormatMid, LoadFlagAll), 1);

  // A reader with an entry of its own gets the song of the load and the
  // load's path and flags.
  static CSong* readSong;
  static std::string readPath;
  static int32_t readFlags;
  BuiltinReader xm = *FindBuiltinReader(standard, "loadxm");
  xm.entry = [](CSong* s, const char* p, int32_t f) -> int32_t {
    readSong = s;
    readPath = p;
    readFlags = f;
    return 0;
  };
  const BuiltinReader* ownTable[] = {&unbound[0], &xm};
  EXPECT_EQ(FindBuiltinReader(ownTable, "loadogg"), nullptr);
  CLoaderList own(ownTable);
  ASSERT_EQ(own.AddExtension("xm", "loadxm"), 1);
  EXPECT_EQ(own.OpenSong(&song, "dir/Song.XM", 0, LoadFlagAll), 0);
  EXPECT_EQ(readSong, &song);
  EXPECT_EQ(readPath, "dir/Song.XM");
  EXPECT_EQ(readFlags, LoadFlagAll);
  EXPECT_EQ(own.GetActive(), nullptr);  // a converting loader
  EXPECT_EQ(song.Services().loaders, &own);
  song.SetServices(SongServices::Standalone());  // the registry goes before the fixture's song
}

// Each record's procedure, for a caller that holds only the LoaderInfo,
// answers as the registry does from the record; a load needs the song, so
// the procedure alone refuses it.
TEST_F(LoaderListTest, BuiltinProceduresAnswerAsTheirRecords) {
  CLoaderList plain;
  for (const BuiltinReader* r : StandardReaders()) {
    SCOPED_TRACE(r->module);
    ASSERT_EQ(plain.AddExtension(r->info.extensions, r->module), 1);
    CLoader* loader = plain.Get(plain.count - 1);
    EXPECT_EQ(r->info.proc(LoaderMsgGetFormat, 0, 0), r->formatId);
    EXPECT_EQ(loader->Send(LoaderMsgGetFormat, 0, 0), r->formatId);
    EXPECT_EQ(r->info.proc(LoaderMsgLoad, intptr_t("song"), LoadFlagAll), 1);
    for (const char* magic : {"MThd", "IMPM", "Extended Module:"}) {
      uint8_t header[LoaderFileHeaderBytes + 1] = {};
      std::memcpy(header, magic, std::strlen(magic));
      LoaderFileInfo byProc = {}, byRegistry = {};
      EXPECT_EQ(r->info.proc(LoaderMsgProbeFile, intptr_t(header), intptr_t(&byProc)),
                loader->Send(LoaderMsgProbeFile, intptr_t(header), intptr_t(&byRegistry)));
      EXPECT_EQ(std::memcmp(&byProc, &byRegistry, sizeof byProc), 0);
    }
  }
}

TEST_F(LoaderListTest, BuiltinProbes) {
  CLoaderList plain;
  for (auto [k, m] : {std::pair{"mod", "loadmod"},
                      {"s3m", "loads3m"},
                      {"xm", "loadxm"},
                      {"it", "loadit"},
                      {"mid", "loadmid"}})
    plain.AddExtension(k, m);
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> bytes;  // offset, text
    int32_t taken, format, channels;
    std::string title;
  };
  // Settings below 0x80 are channels in use; 0x80 itself and above are not.
  std::string s3mChannels(32, '\xFF');
  s3mChannels[0] = 0;
  s3mChannels[1] = char(0x80);
  s3mChannels[5] = 0x10;
  s3mChannels[30] = char(0x80);
  s3mChannels[31] = 0x7F;
  const Case cases[] = {
      {"nothing", {{0, "M.K."}}, 0, 0, 0, ""},
      {"s3m",
       {{0, "A Scream Tracker Song Title!!"}, {44, "SCRM"}, {64, s3mChannels}},
       1,
       FormatS3m,
       3,
       "A Scream Tracker Song Title"},
      {"xm",
       {{0, "Extended Module: Twenty characters!!"}, {68, std::string("\x12\x00", 2)}},
       1,
       FormatXm,
       18,
       "Twenty characters!!"},
      {"it", {{0, "IMPMImpulse Tracker Title Here!!"}}, 1, FormatIt, 0, "Impulse Tracker Title Here"},
      {"mid with a track name",
       {{0, "MThd"}, {22, std::string("\x00\xFF\x03\x05Piano", 9)}},
       1,
       FormatMid,
       16,
       "Piano"},
      {"mid without one", {{0, "MThd"}}, 1, FormatMid, 16, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t header[LoaderFileHeaderBytes + 1] = {};
    for (auto& [at, text] : c.bytes) std::memcpy(header + at, text.data(), text.size());
    LoaderFileInfo info = {};
    EXPECT_EQ(plain.ProbeFile(header, &info), c.taken);
    EXPECT_EQ(info.formatId, c.format);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(std::string(info.title), c.title);
  }
  // A MIDI track name that runs to the end of the header stops there.
  uint8_t header[LoaderFileHeaderBytes + 1] = {};
  std::memcpy(header, "MThd", 4);
  header[120] = 0xFF;
  header[121] = 0x03;
  header[122] = 50;
  std::memset(header + 123, 'n', 5);
  LoaderFileInfo info = {};
  EXPECT_EQ(plain.ProbeFile(header, &info), 1);
  EXPECT_STREQ(info.title, "nnnnn");
}

// Choice by format id, falling back to the extension.
TEST_F(LoaderListTest, ChoiceOfTheLoader) {
  ASSERT_EQ(list.AddExtension("aaa", "a.dll"), 1);  // 0: aaa
  ASSERT_EQ(list.AddExtension("bbb", "b.dll"), 1);  // 1: bbb, mod
  ASSERT_EQ(list.AddExtension("ccc", "c.dll"), 1);  // 2: ccc, mod
  ASSERT_EQ(list.AddExtension("ddd", "d.dll"), 1);  // 3: no extensions
  answers[0].format = 0x111;
  answers[1].format = 0x222;
  answers[2].format = 0x333;
  struct Case {
    const char* what;
    const char* path;
    int32_t formatId;
    std::vector<int> failing;
    int32_t result;
    std::vector<int> loads;  // who got LoaderMsgLoad, in order
  };
  const Case cases[] = {
      {"extension without regard to case", "x\\SONG.MOD", 0, {}, 0, {1}},
      {"no dot", "dir.mod/song", 0, {}, 1, {}},
      {"unknown extension", "song.zzz", 0, {}, 1, {}},
      {"empty extension", "song.", 0, {}, 1, {}},
      {"format id first", "song.mod", 0x333, {}, 0, {2}},
      {"format id for another extension", "song.aaa", 0x222, {}, 0, {1}},
      {"failed format loader is not tried again", "song.mod", 0x222, {1}, 0, {1, 2}},
      {"failed extension loader fails the open", "song.mod", 0, {1}, 1, {1}},
      {"id nobody has", "song.aaa", 0x999, {}, 0, {0}},
      {"id 0 is never chosen", "song.xyz", 0, {}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logged.clear();
    for (int n = 0; n < 4; ++n) answers[n].load = 0;
    for (int n : c.failing) answers[n].load = 1;
    EXPECT_EQ(list.OpenSong(&song, c.path, c.formatId, LoadFlagAll), c.result);
    EXPECT_EQ(Got(LoaderMsgLoad), c.loads);
    for (auto& e : logged)
      if (e.message == LoaderMsgLoad) {
        EXPECT_EQ(e.b, LoadFlagAll);
      }
  }
  CSong byId;
  EXPECT_EQ(list.OpenSong(&byId, "s.mod", 0x333, LoadFlagAll), 0);
  EXPECT_EQ(byId.Services().loaders, &list);
  // Loaders that answer 0 are never found for an id; slot 46 answers 1 for them.
  answers[3].format = 0;
  EXPECT_EQ(list.FindByFormat(0x444), nullptr);
  EXPECT_EQ(list.FindByFormat(0x222), list.Get(1));
  EXPECT_EQ(list.GetFormat(3), 1);
  EXPECT_EQ(list.GetFormat(1), 0x222);
}

// A song whose services name the registry keeps them (its owner's capture,
// cache and mixingamp); one whose services name none or another registry is
// given the registry's own, which name it and the MIDI reader's instrument
// files.
TEST_F(LoaderListTest, AnOpenGivesItsServicesToASongWhoseServicesNameItNot) {
  ASSERT_EQ(list.AddExtension("aaa", "a.dll"), 1);
  EXPECT_EQ(list.Services().loaders, &list);
  EXPECT_EQ(list.Services().instrumentFiles, InstrumentFileLoader(&LoadInstrumentFile));
  SongServices owners = list.Services();
  owners.mixingAmp = 2.0;
  CLoaderList other;
  const SongServices* const given[] = {&owners, &SongServices::Standalone(), &other.Services()};
  for (const SongServices* services : given) {
    CSong s(*services);
    ASSERT_EQ(list.OpenSong(&s, "x.aaa", 0, LoadFlagAll), 0);
    EXPECT_EQ(&s.Services(), services == &owners ? &owners : &list.Services());
    EXPECT_EQ(s.Services().loaders, &list);
  }
}

// Attach comes before every message but Attach and Close, once a loader has
// loaded a song, naming the song it last loaded into.
TEST_F(LoaderListTest, MessageOrder) {
  infos[0].streaming = 1;
  ASSERT_EQ(list.AddExtension("aaa", "a.dll"), 1);
  CLoader* loader = list.Get(0);
  loader->Send(LoaderMsgGetFormat, 0, 0);  // before any load: no Attach
  ASSERT_EQ(list.OpenSong(&song, "x.aaa", 0, LoadFlagAll), 0);
  song.Create(0, 0, 1, 1, 1);  // reset: the active loader is closed first
  song.SendLoaderMessage(LoaderMsgRefresh, 0, 0);
  loader->Send(LoaderMsgAttach, 7, 8);
  EXPECT_EQ(MessagesOf(0),
            (std::vector<int32_t>{LoaderMsgInit, LoaderMsgGetFormat, LoaderMsgAttach, LoaderMsgLoad,
                                  LoaderMsgClose, LoaderMsgAttach, LoaderMsgRefresh, LoaderMsgAttach}));
  for (auto& e : logged) {
    if (e.message != LoaderMsgAttach || e.a == 7) continue;
    EXPECT_EQ(e.a, reinterpret_cast<intptr_t>(&song));
    EXPECT_EQ(e.b, reinterpret_cast<intptr_t>(song.liveDevice));
  }
}

// The one active streaming loader serves the song it loaded into only.
TEST_F(LoaderListTest, ActiveStreamingLoaderServesItsSong) {
  infos[0].streaming = 1;
  ASSERT_EQ(list.AddExtension("aaa", "a.dll"), 1);
  ASSERT_EQ(list.AddExtension("bbb", "b.dll"), 1);
  CSong other;
  other.SetServices(list.Services());
  ASSERT_EQ(list.OpenSong(&song, "x.aaa", 0, LoadFlagAll), 0);
  EXPECT_EQ(list.GetActive(), list.Get(0));
  EXPECT_EQ(list.GetActiveFor(&song), list.Get(0));
  EXPECT_EQ(list.GetActiveFor(&other), nullptr);
  EXPECT_EQ(list.GetActiveSong(), &song);

  // The other song neither steps nor closes it.
  other.Create(0, 0, 1, 1, 2);
  std::vector<int32_t> block(2 * 256);
  logged.clear();
  other.Render(block.data(), 256);
  other.Reset();
  EXPECT_TRUE(MessagesOf(0).empty());

  // Its own song renders through it, attached to itself.
  song.Render(block.data(), 256);
  auto ms = MessagesOf(0);
  ASSERT_FALSE(ms.empty());
  EXPECT_EQ(ms.front(), LoaderMsgAttach);
  EXPECT_NE(std::find(ms.begin(), ms.end(), LoaderMsgRender), ms.end());
  EXPECT_NE(std::find(ms.begin(), ms.end(), LoaderMsgGetPlayState), ms.end());
  EXPECT_EQ(logged.front().a, reinterpret_cast<intptr_t>(&song));

  // A new open clears it before anything else, and a converting load leaves none.
  ASSERT_EQ(list.OpenSong(&other, "y.bbb", 0, LoadFlagAll), 0);
  EXPECT_EQ(list.GetActive(), nullptr);
  EXPECT_EQ(list.GetActiveSong(), nullptr);
  logged.clear();
  song.Render(block.data(), 256);
  EXPECT_TRUE(MessagesOf(0).empty());
  // A failed streaming load leaves none either.
  answers[0].load = 1;
  EXPECT_EQ(list.OpenSong(&song, "x.aaa", 0, LoadFlagAll), 1);
  EXPECT_EQ(list.GetActive(), nullptr);
}

TEST_F(LoaderListTest, SongLengthFixUp) {
  ASSERT_EQ(list.AddExtension("aaa", "a.dll"), 1);
  song.Create(0, 0, 1, 1, 2);
  song.GetTrack(0)->length = 480;
  song.songLength = 0;
  ASSERT_EQ(list.OpenSong(&song, "x.aaa", 0, LoadFlagAll), 0);
  EXPECT_EQ(song.songLength, 480);
  song.songLength = 96;
  ASSERT_EQ(list.OpenSong(&song, "x.aaa", 0, LoadFlagAll), 0);
  EXPECT_EQ(song.songLength, 96);
}

// The device slots that ask the registry.
TEST_F(LoaderListTest, DeviceSlotsAskTheRegistry) {
  std::string longList(300, 'x');
  infos[5].extensions = longList.c_str();
  ASSERT_EQ(list.AddExtension("bbb", "b.dll"), 1);
  ASSERT_EQ(list.AddExtension("eee", "e.dll"), 1);
  answers[1].format = 0x222;
  answers[5].probe = 1;
  song.SetServices(list.Services());
  CSoundDevice* dev = song.liveDevice;
  char out[LoaderExtensionsBufferSize];
  EXPECT_EQ(dev->GetLoaderExtensions(out, 0), out);
  EXPECT_STREQ(out, "bbb\nmod\n");
  EXPECT_EQ(dev->GetLoaderExtensions(out, 1), out);
  EXPECT_EQ(std::string(out), std::string(255, 'x'));
  EXPECT_EQ(dev->GetLoaderExtensions(out, 2), nullptr);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(dev->GetLoaderFormat(0), 0x222);
  EXPECT_EQ(dev->GetLoaderFormat(1), 1);
  EXPECT_EQ(dev->GetLoaderFormat(9), 1);
  uint8_t header[LoaderFileHeaderBytes + 1] = {};
  LoaderFileInfo info = {};
  EXPECT_EQ(dev->ProbeFile(header, &info), 1);
  EXPECT_EQ(Got(LoaderMsgProbeFile), (std::vector<int>{1, 5}));
  char filter[16];
  EXPECT_STREQ(dev->GetLoaderFilter(filter, sizeof filter), "*.bbb\nmod\n;*.xx");
  // The record device shares them.
  EXPECT_EQ(song.recordDevice->GetLoaderFormat(0), 0x222);
}

}  // namespace
