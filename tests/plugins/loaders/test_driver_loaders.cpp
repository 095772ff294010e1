// The MDX, ZMS and ZMD loaders through the loader registry, as the player
// uses them, against the test drivers: the command lines, drvsel.dat, the
// commands and replies of the MDX driver's block with its hostile answers,
// the drivers closing one another, and no zombie left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DriverFixtures.h"
#include "LoaderFixtures.h"
#include "LoaderInfo.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "loading/ModFixture.h"
#include "platform/driver/DriverBlock.h"
#include "platform/driver/DriverNames.h"
#include "plugins/loaders/common/DriverSelection.h"

namespace {

using drivertest::DriverEnv;
using drivertest::WaitUntil;

// Each test builds a loader list from the run directory's tolv.ini and two songs, a and b, that
// share one set of services, so a second open can land while the first song's driver still runs.
class DriverLoaders : public testing::Test {
 protected:
  void SetUp() override {
    // The list finds its libraries through the fixture's module cache, so this pointer is set
    // before any extension is read from the file.
    list.libraries = &modules.libraries;
    // A count of 0 means tolv.ini named no extensions; the assertion then ends SetUp and the test.
    ASSERT_GT(list.AddExtensionsFromFile((tolvtest::RunDir() + "/tolv.ini").c_str()), 0);
    // Every test relies on all three driver loaders; a missing or unloaded one fails SetUp and
    // names its extension.
    for (const char* ext : {"mdx", "zms", "zmd"}) ASSERT_NE(ByKey(ext), nullptr) << ext;
  }
  // Linear search for the first entry with a matching key whose library is loaded; entries that
  // are registered but not loaded are skipped, so nullptr covers both cases.
  CLoader* ByKey(const char* key) {
    for (int i = 0; i < list.count; ++i)
      if (std::strcmp(list.Get(i)->key, key) == 0 && list.Get(i)->IsLoaded()) return list.Get(i);
    return nullptr;
  }
  // An MDX song: its title line, then the test driver's script.
  std::string Mdx(const std::string& name, const std::string& script = "") {
    // The title line ends in CR LF and the script follows it, so an empty script leaves a file
    // holding only the title; the returned path is what the driver's "load" lines are matched
    // against.
    return env.Write(name, "Title of " + name + "\r\n" + script);
  }
  int32_t Open(CSong& song, const std::string& path) {
    // The tests expect 0 when the song opened and 1 when its driver could not be started.
    return list.OpenSong(&song, path.c_str(), 0, LoadFlagAll);
  }
  bool MdxWindow() {
    // Polls for up to 3000 ms; the window's presence is taken as the sign that the MDX driver
    // process is up.
    return WaitUntil([] { return FindDriverWindow(MdxDriverWindowClass); }, 3000);
  }
  int32_t Send(CSong& song, int32_t message) { return song.SendLoaderMessage(message, 0, 0); }
  // The views of the driver's block this process has mapped.
  int Mappings() {
    // Each mapping of the block shows up as a line in /proc/self/maps that names it with this
    // environment's tag, so the count is the number of views held.
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
      n += line.find("MDXDRV work." + env.tag) != std::string::npos;
    return n;
  }
  int32_t Lock() {
    DriverBlockView view;
    // The block cannot be opened: 12345 matches neither DriverLockFree nor the 0 the tests expect,
    // so every lock check fails.
    if (!view.Open(DriverBlockName)) return 12345;
    int32_t v;
    // The lock word is the block's first four bytes, read in host byte order; the tests compare it
    // with DriverLockFree (free) or 0 (held).
    std::memcpy(&v, view.Data(), 4);
    return v;
  }

  // Members are destroyed in reverse order, so the songs, the services, the list and the module
  // cache all go before env.
  DriverEnv env;  // destroyed last: closes what the drivers left open
  loadertest::BinModuleCache modules;
  CLoaderList list;
  // Built from modules and list, which their declaration order constructs first.
  const SongServices services = modules.For(list.Services());
  CSong a{services}, b{services};
};

// Two checks: none of the loaders answers the format query, so a lookup by FormatMdx finds no
// loader; and a render on the ZMS loader returns the 4410 frames it was asked for.
TEST_F(DriverLoaders, InfoRecords) {
  struct Row {
    const char *key, *title, *name;
  };
  for (const Row& r : std::vector<Row>{{"mdx", "Halvoran MDX Loader", "MDX Loader"},
                                       {"zms", "Halvoran ZMS Loader", "ZMS Loader"},
                                       {"zmd", "Halvoran ZMD Loader", "ZMD Loader"}}) {
    CLoader* l = ByKey(r.key);
    EXPECT_STREQ(l->info.title, r.title);
    EXPECT_STREQ(l->info.name, r.name);
    EXPECT_STREQ(l->info.infoText, "");
    EXPECT_STREQ(l->info.extensions, r.key);
    EXPECT_EQ(l->info.streaming, 1);
    EXPECT_EQ(l->Send(LoaderMsgGetFormat, 0, 0), 0) << "never chosen by format id";
  }
  EXPECT_EQ(list.FindByFormat(FormatMdx), nullptr);
  EXPECT_EQ(ByKey("zms")->Send(LoaderMsgRender, 0, 4410), 4410);
  EXPECT_EQ(ByKey("zmd")->Send(LoaderMsgGetPlayState, 0, 0), 0);
}

// The header buffer is zeroed and the probe's result follows the file's bytes, so the loaders read
// the file through info.path rather than the header.
TEST_F(DriverLoaders, Probes) {
  struct Case {
    const char *key, *file;
    std::string bytes;
    int32_t answer, format;
    const char* title;
  };
  // The cases show that extensions match in any case, that MDX takes its title up to CR LF, and
  // that ZMS takes the first ".comment " line (an empty first one wins over a later line, and LF
  // alone ends a line). ZMD needs the 0x10 byte before "ZmuSiC" and reads the title up to NUL,
  // accepting the file even with no title.
  const std::vector<Case> cases = {
      {"mdx", "SONG.MDX", "Morning Star\r\nrest", 1, FormatMdx, "Morning Star"},
      {"mdx", "song.mdx.txt", "x\r\n", 0, 0, ""},
      {"zms", "a.zms", "/title\r\n.comment Morning\r\nc d e\r\n", 1, FormatZms, "Morning"},
      {"zms", "b.ZMS", "/.comment x\r\n", 1, FormatZms, ""},
      {"zms", "c.zms", "\n.comment Evening\nrest", 1, FormatZms, "Evening"},
      {"zms", "d.zms", ".comment\r\n.comment Later\r\n", 1, FormatZms, ""},
      {"zms", "e.zms", ".comment1", 1, FormatZms, ""},
      {"zmd", "f.zmd", std::string("\x10ZmuSiC\x01\x02Theme\0rest", 17), 1, FormatZmd, "Theme"},
      {"zmd", "g.zmd", "ZmuSiC..Theme", 0, 0, ""},
      {"zmd", "h.zmd", "\x10ZmuSiC", 1, FormatZmd, ""},
  };
  for (const Case& c : cases) {
    // The record is zeroed for each case, so a rejected file leaves formatId, channels and title
    // at 0 or empty.
    LoaderFileInfo info = {};
    std::strcpy(info.path, env.Write(c.file, c.bytes).c_str());
    uint8_t header[129] = {};
    EXPECT_EQ(ByKey(c.key)->Send(LoaderMsgProbeFile, intptr_t(header), intptr_t(&info)), c.answer) << c.file;
    EXPECT_EQ(info.formatId, c.format) << c.file;
    // Every accepted file reports 16 channels.
    EXPECT_EQ(info.channels, c.answer ? 16 : 0) << c.file;
    EXPECT_STREQ(info.title, c.title) << c.file;
  }
}

// The argument picks the line: 1 for the MDX driver, 2 for the ZM driver. With no file or an empty
// one the call returns false and leaves program untouched.
TEST_F(DriverLoaders, DriverSelectionFile) {
  std::string program = "kept";
  EXPECT_FALSE(ReadDriverSelection(1, program)) << "no drvsel.dat";
  EXPECT_EQ(program, "kept");
  env.Write("drvsel.dat", "");
  EXPECT_FALSE(ReadDriverSelection(2, program));
  EXPECT_EQ(program, "kept");
  env.Write("drvsel.dat", "c:\\d\\mdx.exe\r\nc:\\d\\z.exe\r\n");
  ASSERT_TRUE(ReadDriverSelection(1, program));
  // "c:\d\mdx.exe" has its backslashes turned into '/' and, because it does not start with '/', it
  // is joined to the work directory as work + "/c:/d/mdx.exe".
  EXPECT_EQ(program, env.work + "/c:/d/mdx.exe");
  ASSERT_TRUE(ReadDriverSelection(2, program));
  EXPECT_EQ(program, env.work + "/c:/d/z.exe");
  env.Write("drvsel.dat", "/opt/drv/mdx\r\n");
  ASSERT_TRUE(ReadDriverSelection(2, program));
  EXPECT_EQ(program, "/opt/drv/mdx") << "one line serves both";
  // LF alone separates lines, and a last line without a line ending is still read.
  env.Write("drvsel.dat", "/opt/drv/mdx\n/opt/drv/z");
  ASSERT_TRUE(ReadDriverSelection(2, program));
  EXPECT_EQ(program, "/opt/drv/z");
  // Relative paths are joined to the work directory; absolute paths pass through unchanged.
  EXPECT_EQ(AbsolutePath("x/y.mdx"), env.work + "/x/y.mdx");
  EXPECT_EQ(AbsolutePath("/x/y.mdx"), "/x/y.mdx");
}

TEST_F(DriverLoaders, MdxStartsTheDriverWithTheAbsolutePath) {
  // A driver path with a blank, named relatively with '\'; a song name with
  // blanks, Shift-JIS bytes, ';' and "$(...)": one argument each, no shell.
  std::filesystem::create_directories(env.File("my drivers"));
  std::filesystem::copy_file(drivertest::FakeMdxDriver(), env.File("my drivers/fake mdxdrv"));
  // The relative, backslashed selection resolves to the copied driver, as the argv check below
  // confirms.
  env.Select("my drivers\\fake mdxdrv");
  const std::string name = "a b;c $(touch pwned) \x83\x5C\x83\x93\x83\x4F.mdx";
  Mdx(name);
  ASSERT_EQ(Open(a, name), 0);
  EXPECT_STREQ(a.title, ("Title of " + name).c_str());
  EXPECT_EQ(a.channelCount, 16);
  EXPECT_EQ(a.channelsSuspended, 1);
  ASSERT_TRUE(env.WaitFor("session 1"));
  // The driver logs one "argv" line per argument, so exactly two lines means the whole song name
  // arrived as a single absolute argument 1.
  EXPECT_EQ(env.With("argv "),
            (std::vector<std::string>{"0 " + env.File("my drivers/fake mdxdrv"), "1 " + env.File(name)}));
  // This file would exist only if a shell had expanded the "$(...)" in the name.
  EXPECT_FALSE(std::filesystem::exists(env.File("pwned")));
  EXPECT_EQ(list.GetActiveFor(&a), ByKey("mdx"));
  // While the MDX driver plays, the play state is 1.
  EXPECT_EQ(Send(a, LoaderMsgGetPlayState), 1);
}

TEST_F(DriverLoaders, ZmsAndZmdStartTheirDriverWithASwitch) {
  // Select takes the MDX driver first and the ZM driver second; the nonexistent MDX path shows
  // that ZMS loads do not need it.
  env.Select("/nonexistent/mdxdrv", drivertest::FakeZmDriver());
  const std::string zms = env.Write("with blank.zms", "/x\r\n.comment Score\r\n");
  ASSERT_EQ(Open(a, "with blank.zms"), 0);
  EXPECT_STREQ(a.title, "Score");
  EXPECT_EQ(a.channelCount, 16);
  ASSERT_TRUE(env.WaitFor("session 1"));
  // The switch and the path form one argument with no blank between them; ZMD below uses "-D".
  EXPECT_TRUE(env.Has("argv 1 -S" + zms));
  EXPECT_EQ(list.GetActiveFor(&a), ByKey("zms"));
  EXPECT_EQ(Send(a, LoaderMsgGetPlayState), 0) << "the song has ended at once; the driver plays on";
  // The driver logs its start before it opens its window.
  ASSERT_TRUE(WaitUntil([] { return FindDriverWindow(ZmusicWindowClass); }, 3000));
  // The first ZM driver is closed and has exited before the ZMD open, which then starts a second
  // process; both starts are counted below.
  ASSERT_TRUE(CloseDriverWindow(ZmusicWindowClass, drivertest::CloseWaitMs));
  ASSERT_TRUE(env.WaitFor("exit"));

  const std::string zmd = env.Write("x.zmd", std::string("\x10ZmuSiC\x01\x02Theme\0", 15));
  ASSERT_EQ(Open(b, zmd), 0);
  EXPECT_STREQ(b.title, "Theme");
  // The second argument of WaitFor is the occurrence to wait for, here the second "session 1".
  ASSERT_TRUE(env.WaitFor("session 1", 2));
  EXPECT_TRUE(env.Has("argv 1 -D" + zmd));
  EXPECT_EQ(env.Count("argv 0 " + drivertest::FakeZmDriver()), 2);
}

TEST_F(DriverLoaders, DriversThatCannotStartFailTheLoad) {
  Mdx("s.mdx");
  env.Write("s.zms", ".comment t\r\n");
  EXPECT_EQ(Open(a, "s.mdx"), 1) << "no drvsel.dat, no mdxdrv beside the program";
  const std::string plain = env.Write("plain", "#!/bin/sh\ntouch ran\n");
  ::chmod(plain.c_str(), 0644);
  // Both a missing path and a non-executable file fail the MDX and the ZMS load alike.
  for (const std::string& driver : {env.File("missing"), plain}) {
    env.Select(driver, driver);
    EXPECT_EQ(Open(a, "s.mdx"), 1) << driver;
    EXPECT_EQ(Open(a, "s.zms"), 1) << driver;
    // A failed load leaves no loader active.
    EXPECT_EQ(list.GetActive(), nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(env.File("ran")));
}

TEST_F(DriverLoaders, RunningDriverGetsTheLoadAndTheAck) {
  env.Select(drivertest::FakeMdxDriver());
  Mdx("one.mdx");
  const std::string two = Mdx("two.mdx");
  ASSERT_EQ(Open(a, "one.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  ASSERT_EQ(Open(b, "two.mdx"), 0);
  EXPECT_TRUE(env.WaitFor("ack"));
  // The second open hands its song to the running driver: there is only one "start" line for that
  // driver's pid.
  EXPECT_EQ(env.Count("start " + std::to_string(env.LastPid())), 1) << "not started again";
  const std::vector<std::string> log = env.Log();
  // at gives the index of the first matching line, or log.size() when the line is absent.
  auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
  EXPECT_LT(at("load " + two), at("ack"));
  EXPECT_LT(at("command 1 -1 -1"), at("load " + two)) << "the song before is stopped first";
  // The exchange releases the lock when it is done.
  EXPECT_EQ(Lock(), DriverLockFree);

  // A path the block cannot hold is not posted.
  const std::string huge = "/" + std::string(4100, 'x') + ".mdx";
  ASSERT_EQ(Open(a, huge), 0);
  // Open still returns 0, but no "load" line reaches the driver.
  EXPECT_TRUE(env.With("load /x").empty());
  EXPECT_EQ(Lock(), DriverLockFree);

  // Another first answer: no acknowledgement.
  const std::string three = Mdx("three.mdx", "load-reply 3 0\r\n");
  ASSERT_EQ(Open(a, "three.mdx"), 0);
  ASSERT_TRUE(env.WaitFor("load " + three));
  // The sleep gives a late "ack" time to appear; the count stays at the one from two.mdx.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(env.Count("ack"), 1);
}

TEST_F(DriverLoaders, StartStopAndHaltBecomeCommands) {
  env.Select(drivertest::FakeMdxDriver());
  Mdx("s.mdx");
  ASSERT_EQ(Open(a, "s.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  Send(a, LoaderMsgStart);
  // Start is logged as "command 4 1 0". Stop and Halt are both logged as "command 1 -1 -1", so the
  // halt is awaited as the second occurrence.
  EXPECT_TRUE(env.WaitFor("command 4 1 0"));
  Send(a, LoaderMsgStop);
  EXPECT_TRUE(env.WaitFor("command 1 -1 -1"));
  Send(a, LoaderMsgHalt);
  EXPECT_TRUE(env.WaitFor("command 1 -1 -1", 2));
  EXPECT_EQ(Lock(), DriverLockFree);
}

TEST_F(DriverLoaders, HeldLockIsTakenOverByTheLoad) {
  env.Select(drivertest::FakeMdxDriver());
  // The "hold-lock" script makes the driver keep the lock word at 0 after loading.
  Mdx("held.mdx", "hold-lock\r\n");
  Mdx("next.mdx");
  ASSERT_EQ(Open(a, "held.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  EXPECT_EQ(Lock(), 0);
  Send(a, LoaderMsgStop);  // a command drops at once when the lock is held
  Send(a, LoaderMsgRefresh);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(Open(b, "next.mdx"), 0);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The load waits at least 500 ms for the held lock before taking it over, and stays well under
  // 5000 ms.
  EXPECT_GE(ms, 500);
  EXPECT_LT(ms, 5000);
  EXPECT_TRUE(env.WaitFor("ack"));
  EXPECT_FALSE(env.Has("status"));
  EXPECT_FALSE(env.Has("command 1 -1 -1")) << "the stop and the halt before the load were dropped";
  EXPECT_EQ(Lock(), DriverLockFree) << "the release frees a lock taken over";
}

// Each "query" line in the script answers one status request, and the "ch" lines after it are its
// channel records.
TEST_F(DriverLoaders, StatusRepliesAreMirrored) {
  env.Select(drivertest::FakeMdxDriver());
  Mdx("m.mdx",
      "query status=0\r\n"
      "ch 0 kind=1 fm=20 note=60 keycode=0x4E keyon=1 counter=1 pan=40\r\n"
      "ch 1 kind=2 pcm=15 note=59 keycode=0x4E fine=32 keyon=1 counter=3\r\n"
      "query status=2\r\n"
      "ch 0 kind=1 fm=20 note=60 keycode=0x4E keyon=1 counter=1\r\n");
  ASSERT_EQ(Open(a, "m.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  // 40000 frames give no query, while 45000 frames in total give one, so the mirror's threshold
  // lies between the two.
  EXPECT_EQ(list.RenderActive(&a, a.liveDevice, 40000), 40000);
  EXPECT_FALSE(env.Has("status"));
  EXPECT_EQ(list.RenderActive(&a, a.liveDevice, 5000), 5000);
  EXPECT_EQ(env.Count("status"), 1) << "one mirror after 45000 frames";
  CVoice* fm = a.GetChannel(0)->GetVoice(0);
  ASSERT_NE(fm, nullptr);
  EXPECT_EQ(a.GetChannel(0)->volume, 255);
  EXPECT_EQ(fm->outVolume, 160);
  EXPECT_EQ(fm->outPitch, -682);
  EXPECT_EQ(fm->outPan, 40);
  ASSERT_NE(a.GetChannel(1)->GetVoice(0), nullptr);
  EXPECT_EQ(a.GetChannel(1)->GetVoice(0)->outPitch, 320);
  EXPECT_EQ(a.GetChannel(1)->GetVoice(0)->outVolume, 255);
  // After a mirror, the play state is the reported status plus one: status 0 gives 1 here, and
  // status 2 gives 3 below.
  EXPECT_EQ(Send(a, LoaderMsgGetPlayState), 1);

  Send(a, LoaderMsgRefresh);
  EXPECT_EQ(env.Count("status"), 2);
  EXPECT_EQ(Send(a, LoaderMsgGetPlayState), 3) << "status 2";
  // The second reply repeats counter=1 for channel 0.
  EXPECT_EQ(a.GetChannel(0)->peak, 0) << "the same key-on";

  ASSERT_TRUE(CloseDriverWindow(MdxDriverWindowClass, drivertest::CloseWaitMs));
  ASSERT_TRUE(WaitUntil([] { return !FindDriverWindow(MdxDriverWindowClass); }, 2000));
  // 44101 frames pass the mirror threshold; the mirror finds the window gone and reports play
  // state 0.
  list.RenderActive(&a, a.liveDevice, 44101);
  EXPECT_EQ(Send(a, LoaderMsgGetPlayState), 0) << "the driver's window is gone";
}

// In each case the driver answers with a malformed reply. The refresh still issues one query, but
// the mirror keeps the copy reset at load: play state 1, no voices, and the lock freed.
TEST_F(DriverLoaders, HostileRepliesLeaveTheLastCopy) {
  struct Case {
    const char* name;
    std::string query;
  };
  const std::vector<Case> cases = {
      {"count 1000", "query status=5 count=1000\r\nch 0 kind=1 fm=1 keyon=1 counter=7\r\n"},
      {"status size -1", "query status=5 statussize=-1\r\n"},
      {"status size 0", "query status=5 statussize=0\r\n"},
      {"status size past the block", "query status=5 statussize=5000\r\n"},
      {"record size -1", "query status=5 count=2 recordsize=-1\r\n"},
      {"record size 0", "query status=5 count=2 recordsize=0\r\n"},
      {"record size past the block", "query status=5 count=2 recordsize=4000\r\n"},
      {"no end token", "query status=5 noend\r\n"},
      {"a pair token hides the status", "query status=5 tokens=6\r\n"},
  };
  env.Select(drivertest::FakeMdxDriver());
  Mdx("good.mdx", "query status=1\r\nch 0 kind=2 pcm=15 keyon=1 counter=1 note=50\r\n");
  ASSERT_EQ(Open(a, "good.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  Send(a, LoaderMsgRefresh);
  // The good reply (status 1) first raises the state to 2, so each later 1 can only come from the
  // load's reset.
  ASSERT_EQ(Send(a, LoaderMsgGetPlayState), 2);
  for (const Case& c : cases) {
    const std::string file = Mdx(std::string(c.name) + ".mdx", c.query);
    const int acks = env.Count("ack");
    ASSERT_EQ(Open(a, file), 0) << c.name;  // handed to the running driver
    // The acknowledgement is not waited for: a command posted before the
    // driver took it would be taken for it.
    ASSERT_TRUE(env.WaitFor("ack", acks + 1)) << c.name;
    const int before = env.Count("status");
    Send(a, LoaderMsgRefresh);
    EXPECT_EQ(env.Count("status"), before + 1) << c.name;
    EXPECT_EQ(Send(a, LoaderMsgGetPlayState), 1) << c.name << ": the reset copy stays";
    EXPECT_EQ(a.GetChannel(0)->voiceCount, 0) << c.name << ": nothing mirrored";
    EXPECT_EQ(Lock(), DriverLockFree) << c.name;
  }
}

TEST_F(DriverLoaders, SixteenOfManyRecordsAndHugeValues) {
  env.Select(drivertest::FakeMdxDriver());
  // "block 1048576" enlarges the block so that 1000 records fit; only the first 20 carry channel
  // lines.
  std::string script = "block 1048576\r\nquery status=0 count=1000\r\n";
  for (int ch = 0; ch < 20; ++ch)
    script += "ch " + std::to_string(ch) +
              " kind=1 keyon=1 counter=1 note=60 fm=2147483647 freq=-2147483648 fine=2147483647 "
              "keycode=2147483647 pan=-2147483648 tone=2147483647 wait=-1 stream=-1\r\n";
  Mdx("many.mdx", script);
  ASSERT_EQ(Open(a, "many.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  Send(a, LoaderMsgRefresh);
  ASSERT_EQ(env.Count("status"), 1);
  // Only 16 channels are mirrored. Extreme values stay in range: pan ends at -128, and the pitches
  // end at the int32 limits without wrapping.
  for (int ch = 0; ch < 16; ++ch) {
    CChannel* c = a.GetChannel(ch);
    EXPECT_EQ(c->volume, 255) << ch;
    EXPECT_EQ(c->pitch, INT32_MIN) << ch;
    ASSERT_NE(c->GetVoice(0), nullptr) << ch;
    EXPECT_EQ(c->GetVoice(0)->outPitch, INT32_MAX) << ch;
    EXPECT_EQ(c->GetVoice(0)->outPan, -128) << ch;
  }
}

TEST_F(DriverLoaders, UnansweredAndTakenOverExchanges) {
  env.Select(drivertest::FakeMdxDriver());
  Mdx("quiet.mdx", "no-answer\r\nquery status=3\r\n");
  ASSERT_EQ(Open(a, "quiet.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  const auto t0 = std::chrono::steady_clock::now();
  Send(a, LoaderMsgRefresh);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // With no answer the refresh gives up after a time-out, taking at least 100 ms.
  EXPECT_GE(ms, 100);
  EXPECT_LT(ms, 3000) << "not the load's wait";
  EXPECT_EQ(env.Count("status"), 1);
  // The unanswered query mirrors nothing, so the reset copy's state of 1 remains.
  EXPECT_EQ(Send(a, LoaderMsgGetPlayState), 1);
  EXPECT_EQ(Lock(), DriverLockFree) << "released at the time-out";
  ASSERT_TRUE(CloseDriverWindow(MdxDriverWindowClass, drivertest::CloseWaitMs));
  ASSERT_TRUE(env.WaitFor("exit"));

  // The sequence moves on: another party took the block over, so the
  // client leaves the lock to it.
  Mdx("bumped.mdx", "bump-sequence\r\nquery status=3\r\n");
  ASSERT_EQ(Open(b, "bumped.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  Send(b, LoaderMsgRefresh);
  // The reply's status 3 gives play state 4.
  EXPECT_EQ(Send(b, LoaderMsgGetPlayState), 4);
  // The lock word stays 0 because it is left to the party that moved the sequence on.
  EXPECT_EQ(Lock(), 0);
  EXPECT_EQ(Mappings(), 1);
  // Each stop finds the lock held and is dropped.
  for (int i = 0; i < 5; ++i) Send(b, LoaderMsgStop);
  EXPECT_FALSE(env.Has("command 1 -1 -1")) << "dropped: the lock is held";
  EXPECT_EQ(Mappings(), 0) << "a dropped command unmaps the block";
}

TEST_F(DriverLoaders, ShrunkBlockIsLetGo) {
  env.Select(drivertest::FakeMdxDriver());
  // "block 8192" makes the block two 4096-byte pages, and the first refresh maps all of it (state
  // 2 comes from status 1).
  Mdx("big.mdx", "block 8192\r\nquery status=1\r\n");
  ASSERT_EQ(Open(a, "big.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  Send(a, LoaderMsgRefresh);
  ASSERT_EQ(Send(a, LoaderMsgGetPlayState), 2);
  const int fd = ::shm_open(DriverShmName(DriverBlockName).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  // The block shrinks to one page behind the mapped view.
  ASSERT_EQ(::ftruncate(fd, 4096), 0);
  ::close(fd);
  Send(a, LoaderMsgRefresh);  // reading the lost page would be a bus error
  // The refresh notices the shrink and lets the view go without querying, so the count stays at
  // the first query.
  EXPECT_EQ(env.Count("status"), 1);
  Send(a, LoaderMsgStart);  // the block is mapped afresh at its new size
  EXPECT_TRUE(env.WaitFor("command 4 1 0"));
}

TEST_F(DriverLoaders, DriversCloseOneAnother) {
  env.Select(drivertest::FakeMdxDriver(), drivertest::FakeZmDriver());
  env.Write("z.zms", ".comment z\r\n");
  Mdx("m.mdx");
  ASSERT_EQ(Open(a, "z.zms"), 0);
  ASSERT_TRUE(WaitUntil([] { return FindDriverWindow(ZmusicWindowClass); }, 3000));
  ASSERT_EQ(Open(b, "m.mdx"), 0);
  // Opening the MDX song closes the running ZM driver: it logs "close" and then exits.
  EXPECT_TRUE(env.WaitFor("close"));
  EXPECT_TRUE(env.WaitFor("exit"));
  EXPECT_TRUE(MdxWindow());
  EXPECT_FALSE(FindDriverWindow(ZmusicWindowClass));

  // A driver slow to answer "close" holds the load up one second at most.
  Mdx("slow.mdx", "slow-ok 4000\r\n");
  ASSERT_EQ(Open(a, "slow.mdx"), 0);
  ASSERT_TRUE(env.WaitFor("load " + env.File("slow.mdx")));
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(Open(b, "z.zms"), 0);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The open returns before the late ok arrives, which is checked with 3500 ms, below the 4000 ms
  // delay.
  EXPECT_LT(ms, 3500) << "the load did not wait for the late ok";
  // This is the second "close" line, sent to the MDX driver.
  EXPECT_TRUE(env.WaitFor("close", 2));
}

TEST_F(DriverLoaders, AnotherFormatStopsTheMdxDriver) {
  env.Select(drivertest::FakeMdxDriver(), drivertest::FakeZmDriver());
  Mdx("m.mdx");
  ASSERT_EQ(Open(a, "m.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  modtest::TinyMod mod;
  mod.samples[0].words = 64;
  mod.Set(0, 0, 0, {428, 1, 0, 0});
  mod.Write(env.File("tune.mod"));
  ASSERT_EQ(Open(b, "tune.mod"), 0);
  // Loading a MOD stops the MDX driver's song and leaves no driver loader active.
  EXPECT_TRUE(env.WaitFor("command 1 -1 -1"));
  EXPECT_EQ(list.GetActive(), nullptr);

  // A ZMS song's driver plays on when the next song loads.
  env.Write("z.zms", ".comment z\r\n");
  ASSERT_EQ(Open(a, "z.zms"), 0);
  ASSERT_TRUE(WaitUntil([] { return FindDriverWindow(ZmusicWindowClass); }, 3000));
  ASSERT_EQ(Open(b, "tune.mod"), 0);
  // The sleep gives a close time to take effect; the ZM window remaining proves that none was
  // sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(FindDriverWindow(ZmusicWindowClass));
}

// True once pid has ended and waits to be reaped.
bool Zombie(pid_t pid) {
  // A process that is gone leaves stat empty, and the result is false.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The state letter comes right after the last ") ", because the command name in parentheses may
  // itself contain ") ".
  const size_t close = stat.rfind(") ");
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Signal 0 only checks the pid; ESRCH means no such process exists any more, so it has been
// reaped.
bool Reaped(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

TEST_F(DriverLoaders, NoZombieRemains) {
  env.Select(drivertest::FakeMdxDriver(), drivertest::FakeZmDriver());
  Mdx("m.mdx");
  env.Write("z.zms", ".comment z\r\n");
  env.Write("z2.zms", ".comment z\r\n");
  ASSERT_EQ(Open(a, "m.mdx"), 0);
  ASSERT_TRUE(MdxWindow());
  const pid_t mdx = env.LastPid();
  ASSERT_EQ(Open(b, "z.zms"), 0);  // closes the MDX driver
  // The ZMS open closes the MDX driver without reaping it, so it lingers as a zombie.
  ASSERT_TRUE(WaitUntil([&] { return Zombie(mdx); }, 5000));
  ASSERT_TRUE(WaitUntil([] { return FindDriverWindow(ZmusicWindowClass); }, 3000));
  const pid_t zms = env.LastPid();
  // The earlier MDX driver is reaped during this load.
  ASSERT_EQ(Open(a, "m.mdx"), 0);  // reaps the first, closes the ZMS driver
  EXPECT_TRUE(Reaped(mdx)) << "reaped at the load";
  ASSERT_TRUE(MdxWindow());
  const pid_t last = env.LastPid();
  ASSERT_TRUE(CloseDriverWindow(MdxDriverWindowClass, drivertest::CloseWaitMs));
  // The closed driver stays a zombie until a mirror reaps it.
  ASSERT_TRUE(WaitUntil([&] { return Zombie(last); }, 5000));
  list.RenderActive(&a, a.liveDevice, 44101);  // a mirror reaps the MDX loader's children
  EXPECT_TRUE(Reaped(last)) << "reaped at the mirror";
  // The ZM driver closed by the MDX open above is still unreaped.
  ASSERT_TRUE(WaitUntil([&] { return Zombie(zms); }, 5000));
  ASSERT_EQ(Open(b, "z2.zms"), 0);  // a load reaps the ZMS loader's
  EXPECT_TRUE(Reaped(zms)) << "reaped at the ZMS load";
}

}  // namespace
