// The host services table: every slot reached by index from a library built
// against include/ alone, the reserved runs zero, and the entries' tests of
// their arguments.
#include <gtest/gtest.h>

#include <map>

#include "DemoFixtures.h"
#include "engine/mix/Attachment.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
#include "platform/archive/ArchiveReader.h"
#include "player/archive/Archiver.h"
#include "player/archive/TempFolder.h"
#include "player/demo/HostServices.h"
#include "player/graphics/SpriteSheets.h"
#include "support/BitmapFixtures.h"
#include "support/DemoHarness.h"
#include "support/Scratch.h"
#include "support/platform/FakeArchiveSystem.h"

namespace {

constexpr intptr_t Void = 0x7E57;  // the slot caller's mark for entries without a result

template <typename T>
intptr_t Word(T* p) {
  return reinterpret_cast<intptr_t>(p);
}

// slotcaller.demoplug loaded and placed, the manager's first instance.
void PlaceSlotCaller(tolvtest::DemoHarness& h) {
  const int32_t slot = h.manager.LoadDemo(-1, "slotcaller.demoplug", nullptr);
  ASSERT_GE(slot, 0);
  ASSERT_EQ(h.manager.PutDemo(slot, 0, 0, -1), 0);
}

// What the placed slot caller got from every slot, by index; -12345 where
// it wrote nothing.
void AskEverySlot(tolvtest::DemoHarness& h, std::vector<intptr_t>& results) {
  results.assign(CallBackSlotCount, -12345);
  ASSERT_EQ(
      h.manager.SendDemoMessage(h.manager.GetInstance(0)->Handle(), DemoMsgUser, Word(results.data()), 0), 1);
}

TEST(HostServices, TheSlotCallerReachesEverySlotAcrossTheLibraryBoundary) {
  tolvtest::DemoHarness h;
  SourceBitmap(SharedSheetBitmap)->Release();
  h.player.playingBlock = {1, 2, 3, 4};
  h.player.flags = 0x10;
  h.player.renderTime = 77;
  h.player.options[33] = 5;
  ASSERT_NO_FATAL_FAILURE(PlaceSlotCaller(h));
  std::vector<intptr_t> results;
  ASSERT_NO_FATAL_FAILURE(AskEverySlot(h, results));
  const CDemoInstance* caller = h.manager.GetInstance(0);

  CallBackTable& table = HostCallBacks();
  const std::map<int, intptr_t> expected = {
      {CbSlotMixGain, Word(&MixGain)},
      {CbSlotMixAmplify, Word(&MixAmplify)},
      {CbSlotPalette, Word(::Frame.palette)},
      {CbSlotSetScreenPalette, Void},
      {CbSlotPutText, 0},
      {CbSlotPutKanjiText, 0},
      {CbSlotFrameStats, Word(&h.manager.Stats())},
      {CbSlotHostVersion, 0xAA00},
      {CbSlotTempDir, Word(table.tempDir)},
      {CbSlotOutputRate, Word(table.outputRate)},
      {CbSlotScreenPitch, Word(&::Frame.pitch)},
      {CbSlotScreenLines, Word(&::Frame.lines)},
      {CbSlotPutTextTo, 0},
      {CbSlotPutKanjiTextTo, 0},
      {CbSlotPutKanjiTabText, 0},
      {CbSlotPlayFile, 0},
      {CbSlotStopPlay, Void},
      {CbSlotPauseToggle, Void},
      {CbSlotGetSong, 0},
      {CbSlotGetPlayingBlock, Word(h.player.playingBlock.data())},
      {CbSlotGetBlockLength, 2},
      {CbSlotGetPlayerFlags, 0x10},
      {CbSlotGetRenderTime, 77},
      {CbSlotReadScope, 1},
      {CbSlotGetOption, 1005},
      {CbSlotSetOption, 1},
      {CbSlotPlayListCommand, 1},
      {CbSlotRefreshLoader, Void},
      {CbSlotFindDemo, Word(caller->Handle())},
      {CbSlotFindDemoHandle, 1},
      {CbSlotGetMainWindow, Word(&h.window)},
      {CbSlotSendDemoMessage, 11},
      {CbSlotGetArchiver, 0},
      {CbSlotExtractArchiveMember, 1},
      {CbSlotExtractArchive, 0},
      {CbSlotStartTimer, 1},
      {CbSlotStopTimer, 1},
      {CbSlotLoadGuestDemo, 0},
      {CbSlotGetDemo, 1},
      {CbSlotPutDemo, -1},
      {CbSlotRemoveDemo, 1},
      {CbSlotDeferOpenFile, 1},
      {CbSlotGetCommandQueue, Word(static_cast<CCommandQueue*>(&h.player.queue))},
      {CbSlotOne, 1},
      {CbSlotAllocPalette, 208},
      {CbSlotFreePalette, Void},
      {CbSlotLoadBmpPalette, 0},
      {CbSlotNewSprites, 1},
      {CbSlotDeleteSprites, Void},
      {CbSlotDrawSprite, Void},
      {CbSlotDrawSpriteTo, Void},
      {CbSlotLoadSpriteSheet, 0},
      {CbSlotCutSprite, 0},
      {CbSlotBuildSpriteTable, 1063},  // answered 1; the row's kind 0 became 63
      {CbSlotDrawSpriteLeftClip, Void},
      {CbSlotDrawSpriteWindow, Void},
      {CbSlotReplaceAttachment, -1},
  };
  for (int i = 0; i < CallBackSlotCount; ++i) {
    const auto it = expected.find(i);
    EXPECT_EQ(results[size_t(i)], it == expected.end() ? 0 : it->second) << "slot " << i;
  }
  EXPECT_EQ(h.player.calls,
            (std::vector<std::string>{"Open song.mod 257", "Stop 10", "Pause", "GetPlayingBlock",
                                      "ReadScope 4 65536 0", "SetOption 5 9", "PlayListCommand 20 a.mod 0",
                                      "RefreshLoader"}));
  EXPECT_EQ(h.player.options[5], 9);
  EXPECT_EQ(h.window.palettes, 1);
  EXPECT_EQ(h.window.TimerCount(), 1);
  EXPECT_EQ(h.manager.TakeDeferredOpen(), "next.skin");
  EXPECT_FALSE(h.manager.DeferredOpenPending());
  EXPECT_EQ(h.manager.List().Count(), 1);
}

// Two managers, each with its window and player: what a class placed by one
// asks of the host services reaches that one, though the other was made
// after it, and nothing reaches the other.
TEST(HostServices, EntriesReachTheManagerWhoseClassCallsThem) {
  tolvtest::DemoHarness h;
  ASSERT_NO_FATAL_FAILURE(PlaceSlotCaller(h));
  tolvtest::DemoHarness other;
  const int32_t otherTimers = other.window.TimerCount();
  std::vector<intptr_t> results;
  ASSERT_NO_FATAL_FAILURE(AskEverySlot(h, results));
  EXPECT_EQ(results[CbSlotGetMainWindow], Word(&h.window));
  EXPECT_EQ(results[CbSlotFindDemo], Word(h.manager.GetInstance(0)->Handle()));
  EXPECT_EQ(results[CbSlotGetCommandQueue], Word(static_cast<CCommandQueue*>(&h.player.queue)));
  EXPECT_EQ(h.player.Count("Open song.mod"), 1);
  EXPECT_EQ(h.window.palettes, 1);
  EXPECT_EQ(h.manager.TakeDeferredOpen(), "next.skin");
  EXPECT_TRUE(other.player.calls.empty());
  EXPECT_EQ(other.window.palettes, 0);
  EXPECT_EQ(other.window.TimerCount(), otherTimers);
  EXPECT_FALSE(other.manager.DeferredOpenPending());
}

// The archive entries read the bindings handed to the manager that runs the
// caller: none at first, then that manager's, while another manager has
// bindings of its own.
TEST(HostServices, TheArchiveEntriesUseTheBindingsHandedToTheirManager) {
  const std::string dir = tolvtest::ScratchDir("services-archives");
  ASSERT_NE(CreateTempFolder(dir.c_str()), nullptr);
  const std::string rar = dir + "/songs.rar";
  tolvtest::WriteBytes(rar, "fake rar");
  FakeArchiveSystem reader;
  reader.Add("fake rar", ArchiveFormatRar, {{"tune.mod", false, ArchiveMemberType::Regular, "AAAA"}});
  const std::string member = "\n" + rar + "\ntune.mod";
  char out[ArchiveOutSize];
  CallBackTable& table = HostCallBacks();
  tolvtest::DemoHarness a;
  EXPECT_EQ(table.GetArchiver(ArchiverRar), nullptr);
  EXPECT_STREQ(table.ExtractArchiveMember("plain.mod", out), "plain.mod");
  EXPECT_EQ(table.ExtractArchiveMember(member.c_str(), out), nullptr);
  std::string whole = rar;
  EXPECT_EQ(table.ExtractArchive(whole.data()), nullptr);

  const CArchiverBindings bindingsA(reader);
  a.manager.SetArchivers(&bindingsA);
  for (int32_t kind : {1, 2, 3, 4}) EXPECT_EQ(table.GetArchiver(kind), bindingsA.Get(kind)) << kind;
  EXPECT_EQ(table.GetArchiver(5), nullptr);
  ASSERT_EQ(table.ExtractArchiveMember(member.c_str(), out), out);
  EXPECT_EQ(tolvtest::ReadBytes(out), "AAAA");
  EXPECT_EQ(reader.extractions, 1);

  const CArchiverBindings bindingsB(LibarchiveSystem());
  tolvtest::DemoHarness b;
  b.manager.SetArchivers(&bindingsB);
  for (int32_t kind : {1, 2, 3, 4}) EXPECT_EQ(table.GetArchiver(kind), bindingsB.Get(kind)) << kind;
  {
    const CHostServicesScope asA(a.manager);
    for (int32_t kind : {1, 2, 3, 4}) EXPECT_EQ(table.GetArchiver(kind), bindingsA.Get(kind)) << kind;
  }
  a.manager.SetArchivers(nullptr);
  b.manager.SetArchivers(nullptr);
  RemoveTempFolder();
}

// The guest hands the screen a palette of its own data and is then
// replaced, as the file selector does when a plug-in is picked: the frames
// after it still show that palette, read from nowhere the library owned.
TEST(HostServices, AGuestsOwnPaletteOutlivesItsLibrary) {
  using namespace demotest;
  ClearLog();
  tolvtest::DemoHarness h;
  AddAction(DemoMsgInserted, ActOwnPalette, "demonew", 0, 90);
  ASSERT_EQ(h.manager.LoadGuestDemo(Fixture("demonew").c_str()), 1);
  ASSERT_EQ(Count("demonew", -100 - ActOwnPalette), 1);
  h.Frame();
  ASSERT_EQ(h.output.Palette().size(), 1024u);
  EXPECT_EQ(h.output.Palette()[0], 90);
  ASSERT_EQ(h.manager.LoadGuestDemo(Fixture("demorec").c_str()), 1);
  ASSERT_FALSE(Loaded("demonew"));
  h.Frame();
  h.Frame();
  ASSERT_EQ(h.output.Palette().size(), 1024u);
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(h.output.Palette()[i], uint8_t(90 + i)) << i;
  ClearLog();
}

// A stand-in that overrides nothing is no player: every entry of the
// player answers through its faces what it answers without faces.
TEST(HostServices, AStandInThatOverridesNothingAnswersAsNoPlayer) {
  struct Bare final : CNeutralPlayerControl, CNeutralPlayerView, CNeutralPlayerOutput {
  } bare;
  const int playerSlots[] = {CbSlotPlayFile,       CbSlotStopPlay,        CbSlotPauseToggle,
                             CbSlotGetSong,        CbSlotGetPlayingBlock, CbSlotGetBlockLength,
                             CbSlotGetPlayerFlags, CbSlotGetRenderTime,   CbSlotReadScope,
                             CbSlotGetOption,      CbSlotSetOption,       CbSlotPlayListCommand,
                             CbSlotRefreshLoader,  CbSlotGetCommandQueue, CbSlotReplaceAttachment};
  auto answers = [&](const PlayerFaces& faces) {
    tolvtest::DemoHarness h;
    h.manager.AttachPlayer(faces);
    PlaceSlotCaller(h);
    std::vector<intptr_t> results;
    AskEverySlot(h, results);
    std::map<int, intptr_t> player;
    for (int i : playerSlots) player[i] = results[size_t(i)];
    // The frame runs no command and renders nothing.
    h.Frame();
    return player;
  };
  const std::map<int, intptr_t> none = answers({});
  EXPECT_EQ(none.at(CbSlotGetCommandQueue), 0);
  EXPECT_EQ(none.at(CbSlotReplaceAttachment), -1);
  EXPECT_EQ(answers({&bare, &bare, &bare}), none);
}

TEST(HostServices, EntriesWithoutAManagerOrPlayerDoNothing) {
  CallBackTable& table = HostCallBacks();
  ASSERT_EQ(HostServicesManager(), nullptr);
  int32_t value = 7;
  EXPECT_EQ(table.GetOption(3, &value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(table.PlayFile("x.mod", 0), 1);  // not played
  EXPECT_EQ(table.GetSong(), nullptr);
  EXPECT_EQ(table.GetDemo(0), nullptr);
  EXPECT_EQ(table.PutDemo(0, 0, 0), -1);
  EXPECT_EQ(table.StartTimer([](void*) { return int32_t(1); }, 10, nullptr), 0);
  EXPECT_EQ(table.GetCommandQueue(), nullptr);
  EXPECT_EQ(table.ReplaceAttachment(0, "x.hsp"), -1);
  EXPECT_EQ(table.frameStats, nullptr);
  table.StopPlay(10);
  table.RefreshLoader();
}

TEST(HostServices, ArgumentsOutsideWhatAnEntryNamesTouchNothing) {
  tolvtest::DemoHarness h;
  CallBackTable& table = HostCallBacks();
  int32_t value = -3;
  EXPECT_EQ(table.GetOption(64, &value), 0);
  EXPECT_EQ(table.GetOption(-1, &value), 0);
  EXPECT_EQ(value, -3);
  EXPECT_EQ(table.GetOption(3, nullptr), 0);
  EXPECT_EQ(table.SetOption(64, 1), 0);
  EXPECT_EQ(table.SetOption(-1, 1), 0);
  h.player.options[63] = 4;
  EXPECT_EQ(table.GetOption(63, &value), 1);
  EXPECT_EQ(value, 4);

  EXPECT_EQ(table.AllocPalette(48), 208);
  EXPECT_EQ(table.AllocPalette(48), 208);
  EXPECT_EQ(table.AllocPalette(255), 1);
  for (int32_t count : {256, 0, -5}) EXPECT_EQ(table.AllocPalette(count), -1) << count;

  // Plays nothing for a null path. A file is opened as a dropped one is:
  // one that does not load leaves the song playing, and answers 1.
  EXPECT_EQ(table.PlayFile(nullptr, 0), 0);
  EXPECT_EQ(table.PlayFile("plays.mod", 0), 0);
  EXPECT_EQ(h.player.lastOpenFailed, FailedLoadKeeps);
  h.player.openOutcome = OpenLoadFailed;
  EXPECT_EQ(table.PlayFile("cannot.play", 0), 1);
  EXPECT_EQ(h.player.lastOpenFailed, FailedLoadKeeps);
  EXPECT_EQ(h.player.calls, (std::vector<std::string>{"Open plays.mod 0", "Open cannot.play 0"}));
  h.player.openOutcome = OpenLoaded;

  EXPECT_EQ(table.FindDemo("nobody", 0), nullptr);
  EXPECT_EQ(table.FindDemo(nullptr, 0), nullptr);
  EXPECT_EQ(table.FindDemoHandle(nullptr, 0), nullptr);
  EXPECT_EQ(table.ReadScope(nullptr, 4, 1, 0), 0);

  // Deferred paths of 260 bytes or more are refused, not cut.
  const std::string fits(259, 'a'), tooLong(260, 'b');
  EXPECT_EQ(table.DeferOpenFile(fits.c_str()), 1);
  EXPECT_EQ(table.DeferOpenFile(tooLong.c_str()), 0);
  EXPECT_EQ(table.DeferOpenFile(nullptr), 0);
  EXPECT_EQ(h.manager.TakeDeferredOpen(), fits);
  EXPECT_EQ(table.StopTimer(nullptr), 0);
  EXPECT_EQ(table.StartTimer(nullptr, 10, nullptr), 0);
}

TEST(HostServices, SpriteEntriesKeepToTheirArrayAndTheFrame) {
  tolvtest::DemoHarness h;
  CallBackTable& table = HostCallBacks();
  const std::string dir = tolvtest::ScratchDir("services");
  // A 4 x 2 sheet of colours 1 ... 8.
  const std::string sheet = dir + "/sheet.bmp";
  const auto bmp = tolvtest::MakeBmp(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  tolvtest::WriteBytes(sheet, std::string(bmp.begin(), bmp.end()));
  ASSERT_EQ(table.LoadSpriteSheet(sheet.c_str(), 0), 1);
  EXPECT_EQ(table.LoadSpriteSheet(nullptr, 0), 0);
  SpriteArray* sprites = table.NewSprites(2);
  ASSERT_NE(sprites, nullptr);
  int32_t rect[4] = {0, 0, 4, 2};
  EXPECT_EQ(table.CutSprite(sprites, 0, rect, 0), 1);
  for (int32_t index : {2, -1, 1 << 30}) EXPECT_EQ(table.CutSprite(sprites, index, rect, 0), 0);
  EXPECT_EQ(table.CutSprite(nullptr, 0, rect, 0), 0);
  h.Frame();
  // Indexes beyond the array, null arrays, windows beyond the sprite: nothing
  // drawn outside.
  table.DrawSprite(sprites, 5, 0, 0);
  table.DrawSprite(nullptr, 0, 0, 0);
  table.DrawSpriteTo(sprites, 9, ::Frame.pixels);
  table.DrawSpriteTo(sprites, 0, nullptr);
  table.DrawSpriteWindow(sprites, 0, 10, 10, -50, -50, 1000, 1000);
  table.DrawSpriteWindow(sprites, 7, 10, 10, 0, 0, 4, 2);
  table.DrawSpriteLeftClip(sprites, 3, 0, 0, 4, 4);
  table.DrawSpriteWindow(sprites, 0, 10, 10, 0, 0, 4, 2);
  EXPECT_EQ(::Frame.pixels[::Frame.Rows()[11] + 13], 8);
  table.DrawSprite(sprites, 0, 20, 30);
  EXPECT_EQ(::Frame.pixels[::Frame.Rows()[30] + 20], 1);

  int32_t rows[3][11] = {{1, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0}, {0, 5, 0, 0, 1, 1, 0, 0, 0, 0, 0}, {-1}};
  EXPECT_EQ(table.BuildSpriteTable(sprites, rows[0]), 1);
  EXPECT_EQ(rows[0][1], SharedSheetBitmap);  // kind 0 turned into the shared sheet in the caller's table
  EXPECT_EQ(rows[1][1], 5);
  EXPECT_EQ(table.BuildSpriteTable(sprites, nullptr), 1);
  table.DeleteSprites(sprites);
  table.DeleteSprites(nullptr);

  // At most the 256 entries of a palette, whatever count is asked for.
  uint8_t colours[1024 + 16];
  std::memset(colours, 0xCC, sizeof colours);
  EXPECT_EQ(table.LoadBmpPalette(sheet.c_str(), colours, 0, 1000), 1);
  for (size_t i = 1024; i < sizeof colours; ++i) EXPECT_EQ(colours[i], 0xCC) << i;
  EXPECT_EQ(colours[4], 1);  // entry 1: {1, 254, 1 ^ 0x55, 0}
  std::memset(colours, 0xCC, sizeof colours);
  EXPECT_EQ(table.LoadBmpPalette(sheet.c_str(), colours, 0, -7), 1);
  EXPECT_EQ(colours[0], 0xCC);
  EXPECT_EQ(table.LoadBmpPalette(sheet.c_str(), nullptr, 0, 4), 1);
  EXPECT_EQ(table.LoadBmpPalette((dir + "/absent.bmp").c_str(), colours, 0, 4), 0);
  EXPECT_EQ(table.LoadBmpPalette(nullptr, colours, 0, 4), 0);
  SourceBitmap(SharedSheetBitmap)->Release();
}

TEST(HostServices, ReplaceAttachmentNeedsAnAttachmentSlotOfTheCurrentSong) {
  tolvtest::DemoHarness h;
  CallBackTable& table = HostCallBacks();
  EXPECT_EQ(table.ReplaceAttachment(0, "absent.hsp"), -1);  // no song
  CSong song;
  ASSERT_EQ(song.Create(1, 1, 4, 2, 3), 0);
  h.player.song = &song;
  EXPECT_EQ(table.ReplaceAttachment(8, (tolvtest::BinDir() + "/testsynth.hsp").c_str()), -1);
  EXPECT_EQ(table.ReplaceAttachment(-1, (tolvtest::BinDir() + "/testsynth.hsp").c_str()), -1);
  EXPECT_EQ(table.ReplaceAttachment(2, "absent.hsp"), 0);
  EXPECT_EQ(h.player.songBusy.load(), 0);
  EXPECT_EQ(table.ReplaceAttachment(2, (tolvtest::BinDir() + "/testsynth.hsp").c_str()), 1);
  EXPECT_STREQ(song.GetAttachment(2)->GetName(), "Test Synth");
  EXPECT_EQ(h.player.songBusy.load(), 0);
  h.player.song = nullptr;
}

// A stand-in whose view answers a song and whose output is the neutral one
// (it renders nothing, as tolv-demo-render's does) replaces a voice
// renderer at once: the neutral output never holds the song-busy word.
TEST(HostServices, ReplaceAttachmentBesideTheNeutralOutputTakesTheSongAtOnce) {
  CSong song;
  ASSERT_EQ(song.Create(1, 1, 4, 2, 3), 0);
  struct SongView final : CNeutralPlayerView {
    CSong* GetCurrentSong() const override { return song; }
    CSong* song = nullptr;
  } view;
  view.song = &song;
  const PlayerFaces faces{.view = &view};
  // Asked first, so that a neutral output that never gives the word fails
  // here rather than leaving the replacement below waiting for it.
  ASSERT_TRUE(faces.output->TryTakeSongBusy());
  faces.output->ReleaseSongBusy();
  tolvtest::DemoHarness h;
  h.manager.AttachPlayer(faces);
  CallBackTable& table = HostCallBacks();
  EXPECT_EQ(table.ReplaceAttachment(2, (tolvtest::BinDir() + "/testsynth.hsp").c_str()), 1);
  EXPECT_STREQ(song.GetAttachment(2)->GetName(), "Test Synth");
}

TEST(HostServices, TheTempFolderEndsInASlash) {
  CallBackTable& table = HostCallBacks();
  SetHostTempDirectory("/var/tmp");
  EXPECT_STREQ(table.tempDir, "/var/tmp/");
  SetHostTempDirectory("/tmp/x/");
  EXPECT_STREQ(table.tempDir, "/tmp/x/");
  SetHostTempDirectory(std::string(400, 'd').c_str());
  EXPECT_EQ(std::strlen(table.tempDir), 259u);
  EXPECT_EQ(table.tempDir[258], '/');
  SetHostTempDirectory("/tmp/");
}

}  // namespace
