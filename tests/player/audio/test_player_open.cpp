// Opening songs on the recording backend: the second load swaps without
// reopening, fades, failed loads, F7, the request that loads nothing, the
// output commands, a refused second open, archive members and the master
// effect.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "loading/BuiltinReader.h"
#include "loading/MidiFixtures.h"
#include "loading/mod/ModReader.h"
#include "platform/archive/ArchiveReader.h"
#include "player/archive/ArchiveFixtures.h"
#include "player/archive/Archiver.h"
#include "player/archive/TempFolder.h"
#include "player/audio/PlayerFixture.h"
#include "support/Scratch.h"
#include "support/TestPaths.h"
#include "support/platform/FakeMidiOut.h"

using playertest::DirectRender;
using playertest::PlayerTest;

namespace {
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
}  // namespace

TEST_F(PlayerTest, SecondLoadSwapsSongsAndTheFirstFadesOut) {
  CPlayer& p = Make("timer=2\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  CSong* a = p.GetCurrentSong();
  EXPECT_EQ(a->playState, 1);
  EXPECT_TRUE(p.Output().GetSnapshot().renderThreadRunning);
  ASSERT_EQ(p.Open(OpenRequest::File(songB)), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
  CSong* b = p.GetCurrentSong();
  EXPECT_NE(b, a);
  EXPECT_EQ(p.GetStandbySong(), a);
  EXPECT_EQ(fake.Count("out.open"), 1) << "the output stays open";
  EXPECT_TRUE(p.Output().GetSnapshot().renderThreadRunning);
  EXPECT_TRUE(p.IsPlaying());
  EXPECT_EQ(a->fadeOn, 1);
  EXPECT_EQ(a->fadeStep, 1323) << "one step every 30 ms";
  EXPECT_EQ(b->fadeOn, 0);
}

TEST_F(PlayerTest, AFailedLoadLeavesTheOldSongFadingOut) {
  CPlayer& p = Make("timer=1\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  CSong* a = p.GetCurrentSong();
  tolvtest::WriteBytes(dir + "/junk.mod", "not a module");
  tolvtest::WriteBytes(dir + "/nodot", "x");
  for (const std::string& bad : {dir + "/missing.mod", dir + "/junk.mod", dir + "/nodot"}) {
    SCOPED_TRACE(bad);
    a->SetFadeOut(0, 30);
    EXPECT_EQ(p.Open(OpenRequest::File(bad)), 1);
    EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
    EXPECT_EQ(p.GetCurrentSong(), a);
    EXPECT_EQ(a->fadeOn, 1);
    EXPECT_EQ(a->fadeStep, 1323);
    EXPECT_TRUE(p.IsPlaying());
  }
  // The fade runs to its end: 256 steps of 30 ms, then the song stops.
  for (int i = 0; i < 40 && a->playState != 0; ++i) fake.CompleteOut(1);
  EXPECT_EQ(a->playState, 0);
  EXPECT_EQ(a->fadeOn, 0);

  // A stopped song has nothing to fade: more failed loads (a playlist of
  // missing files) and F8 leave it stopped, and its play time (the title
  // panel's TIME) stands while the output renders silence.
  const int64_t stood = a->PlayedSinceStart();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(p.Open(OpenRequest::File(dir + "/missing.mod")), 1);
    EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
    EXPECT_EQ(a->fadeOn, 0);
    EXPECT_EQ(p.Stop(StopFade), 1);
    EXPECT_EQ(a->fadeOn, 0);
    // Longer than a whole fade, which would end in a stop once more.
    fake.CompleteOut(40);
    EXPECT_EQ(a->PlayedSinceStart(), stood) << round;
  }
}

TEST_F(PlayerTest, SwapSongsBringsBackThePreviousSongWhereItWas) {
  CPlayer& p = Make("timer=1\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  CSong* a = p.GetCurrentSong();
  ASSERT_EQ(p.Open(OpenRequest::File(songB)), 1);
  EXPECT_EQ(a->fadeOn, 1);
  a->Conductor().expression = 100;  // as if it had faded a while
  fake.CompleteOut(2);
  const int32_t rendered = a->samplesRendered;
  ASSERT_EQ(p.SwapSongs(), 1);
  EXPECT_EQ(p.GetCurrentSong(), a);
  EXPECT_EQ(a->fadeOn, 0);
  EXPECT_EQ(a->Conductor().expression, 255);
  EXPECT_EQ(a->samplesRendered, rendered) << "not rewound";
  EXPECT_TRUE(p.IsPlaying());
  EXPECT_EQ(fake.Count("out.open"), 1);
}

TEST_F(PlayerTest, NoNewFileWithNothingLoadedPlaysAnEmptySong) {
  CPlayer& p = Make("timer=1\n");
  CSong* empty = p.GetStandbySong();
  ASSERT_EQ(p.Open(OpenRequest::NoNewFile()), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
  EXPECT_TRUE(p.Output().IsOpen());
  EXPECT_EQ(p.GetCurrentSong(), empty);
  EXPECT_EQ(empty->amplifySet, 0) << "a song without voices keeps its amplification";
  fake.CompleteOut(1);
  const std::vector<int16_t> w = Written();
  EXPECT_EQ(w.size(), 3u * 11040 * 2);
  EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(PlayerTest, OutputCommandsCloseAndReopenInOneFrame) {
  CPlayer& p = Make("timer=2\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  ASSERT_EQ(p.Open(OpenRequest::File(songB)), 1);
  CSong* a = p.GetStandbySong();
  CCommandQueue& queue = *p.GetCommandQueue();
  ASSERT_EQ(queue.Post(CmdOutput, 0, 0), 1);
  ASSERT_EQ(queue.Post(CmdOutput, 1, 0), 1);
  fake.ClearLog();
  ASSERT_EQ(p.TryLockOutput(), 1);
  p.ProcessCommands();
  p.UnlockOutput();
  const std::vector<std::string> calls = fake.Calls();
  ASSERT_GE(calls.size(), 11u);
  EXPECT_EQ(
      std::vector<std::string>(calls.begin(), calls.begin() + 11),
      (std::vector<std::string>{"out.pause", "out.reset", "out.close", "in.stop", "in.reset", "in.close",
                                "out.open 0", "in.open 0", "out.pause", "out.write 1", "out.write 2"}));
  EXPECT_EQ(p.GetCurrentSong(), a) << "the standby song becomes current";
  EXPECT_TRUE(p.Output().GetSnapshot().renderThreadRunning);
  EXPECT_EQ(queue.GetPlayer(), &p);
  EXPECT_EQ(queue.GetSong(), a);
}

namespace {
std::atomic<int> blockNext{0};
std::atomic<int> entered{0};
std::atomic<int> release{0};
// While blockNext is set, the next load waits for release and fails; the
// loads after it read MOD files as the standard reader does.
int32_t BlockingReader(CSong* song, const char* path, int32_t flags) {
  if (!blockNext.exchange(0)) return ModReader(song, path, flags);
  entered.store(1);
  while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}
const BuiltinReader blockingMod = {"loadmod", FormatMod, nullptr, BlockingReader, ModBuiltinReader.info};
const BuiltinReader* const blockingReaders[] = {&blockingMod};
}  // namespace

namespace {
// Reads MOD files as the standard reader does, then sets the amplification
// 1.2 through the live device, as loader plug-ins do.
int32_t AmplifyingReader(CSong* song, const char* path, int32_t flags) {
  const int32_t r = ModReader(song, path, flags);
  if (r == 0) song->liveDevice->SetAmplify(1.2);
  return r;
}
const BuiltinReader amplifyingMod = {"loadmod", FormatMod, nullptr, AmplifyingReader, ModBuiltinReader.info};
const BuiltinReader* const amplifyingReaders[] = {&amplifyingMod};
}  // namespace

// The amplification a loader sets through its device is divided by the
// settings' mixingamp, as the player's own load amplification is.
TEST_F(PlayerTest, ALoadersAmplificationIsDividedByMixingamp) {
  struct Case {
    const char* lines;
    double amplify;
  };
  for (const Case& c : {Case{"timer=1\n", 1.2}, Case{"timer=1\nmixingamp=2.00\n", 0.6},
                        Case{"timer=1\nmixingamp=0.50\n", 2.4}}) {
    SCOPED_TRACE(c.lines);
    CPlayer& p = Make(c.lines, amplifyingReaders);
    ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
    ASSERT_EQ(p.LastOpenOutcome(), OpenLoaded);
    EXPECT_DOUBLE_EQ(p.GetCurrentSong()->amplify, c.amplify);
    EXPECT_EQ(p.GetCurrentSong()->amplifySet, 1);
    player.reset();
  }
}

TEST_F(PlayerTest, ASecondOpenWhileOneRunsIsRefused) {
  blockNext.store(1);
  CPlayer& p = Make("timer=1\n", blockingReaders);
  std::atomic<int> first{-1};
  std::thread opener([&] { first.store(p.Open(OpenRequest::File(songA))); });
  while (!entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(p.Loading());
  EXPECT_TRUE(p.LoaderBusy());
  EXPECT_EQ(p.Open(OpenRequest::File(songB)), 0);
  EXPECT_EQ(p.Restart(), 0) << "no restart while loading";
  release.store(1);
  opener.join();
  EXPECT_EQ(first.load(), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
  EXPECT_FALSE(p.Loading());
  EXPECT_FALSE(p.LoaderBusy());
  EXPECT_EQ(p.Open(OpenRequest::File(songA)), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
}

TEST_F(PlayerTest, ArchiveMembersAreExtractedPlayedAndDeleted) {
  ASSERT_NE(CreateTempFolder(dir.c_str()), nullptr);
  const CArchiverBindings archivers(LibarchiveSystem());
  const std::string folder = TempFolder();
  const std::string zip = archivetest::WriteZipWithLibarchive(
      dir + "/songs.zip", {{"a.mod", tolvtest::ReadBytes(songA)}, {"junk.mod", "not a module"}});
  CPlayer& p = Make("timer=1\n");
  // Without bindings handed in no member opens.
  ASSERT_EQ(p.Open(OpenRequest::Member(zip, "a.mod")), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
  p.SetArchivers(&archivers);

  ASSERT_EQ(p.Open(OpenRequest::Member(zip, "a.mod")), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
  EXPECT_FALSE(Exists(folder + "a.mod")) << "deleted after the load";
  EXPECT_EQ(Written(), DirectRender(ini, songA, 22080));

  ASSERT_EQ(p.Open(OpenRequest::Member(zip, "junk.mod")), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
  EXPECT_FALSE(Exists(folder + "junk.mod")) << "deleted after a failed load too";

  // A member that is not there extracts nothing: a file of that name that
  // was there already stays.
  tolvtest::WriteBytes(folder + "other.mod", "kept");
  ASSERT_EQ(p.Open(OpenRequest::Member(zip, "other.mod")), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
  EXPECT_EQ(tolvtest::ReadBytes(folder + "other.mod"), "kept");
  ASSERT_EQ(p.Open(OpenRequest::Member(dir + "/missing.zip", "a.mod")), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
  player.reset();
  RemoveTempFolder();
}

TEST_F(PlayerTest, TheMasterEffectGoesToTheCurrentSongAndLaterLoads) {
  tolvtest::InDirectory inBin(tolvtest::BinDir());
  CPlayer& p = Make("timer=1\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  EXPECT_FALSE(p.GetCurrentSong()->MasterSlot().IsBound()) << "no master effect until one is chosen";
  EXPECT_EQ(p.SetEffect("lofi.efctplug"), 1);
  EXPECT_TRUE(p.GetCurrentSong()->MasterSlot().IsBound());
  ASSERT_EQ(p.Open(OpenRequest::File(songB)), 1);
  EXPECT_TRUE(p.GetCurrentSong()->MasterSlot().IsBound());
  EXPECT_FALSE(p.GetStandbySong()->MasterSlot().IsBound()) << "the old song gives it up";
  EXPECT_EQ(p.SetEffect(""), 0);
  EXPECT_FALSE(p.GetCurrentSong()->MasterSlot().IsBound());
}

// The file selector chooses an effect by its whole path: the library is
// opened where it lies, for the current song and every song loaded later,
// and the command queue counts a choice that does not load (a path cut to
// fit would name another file: one too long is refused whole).
TEST_F(PlayerTest, AnEffectChosenByItsPathIsOpenedWhereItLies) {
  namespace fs = std::filesystem;
  fs::create_directory(dir + "/effects");
  const std::string chosen = dir + "/effects/chosen_lofi.efctplug";
  fs::copy_file(tolvtest::BinDir() + "/lofi.efctplug", chosen);
  // A path of 255 bytes, the longest the player keeps, in a folder whose
  // name takes up the room.
  const std::string name = "long_lofi.efctplug";
  std::string longest = dir + "/effects/";
  ASSERT_LT(longest.size() + name.size() + 2, 255u);
  longest += std::string(255 - longest.size() - name.size() - 1, 'd');
  fs::create_directory(longest);
  longest += "/" + name;
  ASSERT_EQ(longest.size(), 255u);
  fs::copy_file(chosen, longest);
  tolvtest::WriteBytes(dir + "/effects/text.efctplug", "not a library");
  CPlayer& p = Make("timer=1\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  CCommandQueue& queue = *p.GetCommandQueue();
  auto choose = [&](const std::string& path) {
    EXPECT_EQ(queue.PostSetEffect(path.c_str()), 1);
    EXPECT_EQ(p.TryLockOutput(), 1);
    const int32_t refused = p.ProcessCommands();
    p.UnlockOutput();
    return refused;
  };
  ASSERT_EQ(choose(chosen), 0);
  EXPECT_TRUE(p.GetCurrentSong()->MasterSlot().IsBound());
  EXPECT_STREQ(p.GetCurrentSong()->MasterEffect().fileName, "chosen_lofi.efctplug");
  ASSERT_EQ(p.Open(OpenRequest::File(songB)), 1);
  EXPECT_STREQ(p.GetCurrentSong()->MasterEffect().fileName, "chosen_lofi.efctplug") << "a song loaded later";
  EXPECT_FALSE(p.GetStandbySong()->MasterSlot().IsBound());
  EXPECT_EQ(choose(longest), 0);
  for (const std::string& bad :
       {dir + "/effects/missing.efctplug", dir + "/effects/text.efctplug", dir + "/effects", longest + "x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(choose(bad), 1);
    EXPECT_FALSE(p.GetCurrentSong()->MasterSlot().IsBound());
  }
  EXPECT_EQ(choose(""), 0) << "choosing none is no failure";
}

TEST_F(PlayerTest, OptionsFlagsAndPlaylist) {
  CPlayer& p = Make("timer=1\n");
  int32_t v = 7;
  EXPECT_EQ(p.GetOption(OptionRandom, &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(p.SetOption(63, 5), 1);
  EXPECT_EQ(p.GetOption(63, &v), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(p.SetOption(64, 1), 0);
  EXPECT_EQ(p.GetOption(-1, &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(p.ToggleLineIn(), PlayerFlagLineIn);
  EXPECT_EQ(p.GetPlayerFlags(), PlayerFlagLineIn);
  EXPECT_EQ(p.ToggleLineIn(), 0);

  EXPECT_EQ(p.PlayNext(), 0) << "an empty playlist";
  EXPECT_EQ(p.PlayListCommand(PlayListCmdAdd, songB.c_str(), 0), 1);
  EXPECT_EQ(p.PlayListCommand(PlayListCmdNext, nullptr, 0), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
  EXPECT_EQ(Written(), DirectRender(ini, songB, 22080));
  EXPECT_EQ(p.CurrentPlayState(), 1);
  EXPECT_EQ(p.RefreshLoader(), 0) << "no streaming loader";
  char title[64];
  p.GetStandbyTitle(title, sizeof title);
  EXPECT_STREQ(title, "");
}

// A playlist loaded after one whose every entry failed plays its entries
// through the player.
TEST_F(PlayerTest, APlayListLoadedAfterAFailedOnePlays) {
  CPlayer& p = Make("timer=1\n");
  for (const char* name : {"/missing.mod", "/gone.mod"})
    EXPECT_EQ(p.PlayListCommand(PlayListCmdAdd, (dir + name).c_str(), 0), 1);
  EXPECT_EQ(p.PlayNext(), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
  EXPECT_EQ(p.PlayNext(), 0) << "every entry failed";
  const std::string list = dir + "/songs.lst";
  tolvtest::WriteBytes(list, "; list\n" + songB + "\n" + songA + "\n");
  EXPECT_EQ(p.PlayListCommand(PlayListCmdLoad, list.c_str(), 0), 0);
  EXPECT_EQ(p.PlayNext(), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
  EXPECT_EQ(p.PlayList().Current(), 0);
  EXPECT_EQ(Written(), DirectRender(ini, songB, 22080));
}

// The first load of a song routed to MIDI opens the wave output and then
// the song's MIDI output on the mididevID device, with its timer running,
// and the player's end closes both; a song that is not routed to MIDI opens
// none. The patch of a MIDI-routed song is not read: the configuration only
// names it.
TEST_F(PlayerTest, AMidiRoutedSongOpensTheMidiOutputOnItsDevice) {
  const std::string folder = dir + "/midi";
  miditest::Smf smf;
  smf.tracks.push_back(miditest::Smf::Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}}));
  miditest::WriteFile(folder + "/song.mid", smf.Bytes());
  miditest::WriteText(folder + "/timidity.cfg", "bank 0\n0 piano.pat\n");
  ini = folder + "/tolv.ini";
  tolvtest::WriteBytes(ini, "[tolv]\ntimer=1\nmididevID=3\n[extensions]\nmid=loadmid\n");
  tolvtest::InDirectory in(folder);
  for (const int32_t routed : {1, 0}) {
    FakeMidiOutSystem midi;
    CSettings settings;
    settings.SetPath(ini.c_str());
    player = std::make_unique<CPlayer>(tolvtest::BackendsWith(fake, midi));
    player->ReadSettings(settings);
    player->GetStandbySong()->midiMode = routed;
    ASSERT_EQ(player->Open(OpenRequest::File((folder + "/song.mid"))), 1) << routed;
    ASSERT_EQ(player->LastOpenOutcome(), OpenLoaded) << routed;
    EXPECT_TRUE(fake.OutOpen()) << routed;
    EXPECT_EQ(midi.opened, routed);
    EXPECT_EQ(midi.lastDevice, routed ? 3 : -1);
    EXPECT_EQ(midi.timersStarted, routed);
    player.reset();
    EXPECT_EQ(midi.closed, routed) << "closed with the song";
    EXPECT_EQ(midi.timersStopped, routed);
  }
}
