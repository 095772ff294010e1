// MDX songs opened by the player from an archive: the extracted member is
// handed to the driver program, which is only starting to read it when the
// load returns, so it stays until the next open; a converting song's member
// goes right after its load.
#include <algorithm>
#include <filesystem>

#include "DriverFixtures.h"
#include "base/Settings.h"
#include "loading/ModFixture.h"
#include "platform/archive/ArchiveReader.h"
#include "player/archive/ArchiveFixtures.h"
#include "player/audio/Player.h"
#include "support/TestBackends.h"
#include "support/platform/FakeAudioSystem.h"

namespace {

using drivertest::DriverEnv;

TEST(DriverPlayer, ExtractedMemberStaysForTheDriverUntilTheNextOpen) {
  DriverEnv env;
  env.Select(drivertest::FakeMdxDriver());
  FakeAudioSystem fake;
  ASSERT_NE(CreateTempFolder(env.work.c_str()), nullptr);
  const CArchiverBindings archivers(LibarchiveSystem());
  const std::string folder = TempFolder();

  modtest::TinyMod mod;
  mod.samples[0].words = 64;
  mod.Set(0, 0, 0, {428, 1, 0, 0});
  const std::string modBytes = tolvtest::ReadBytes(mod.Write(env.File("tune.mod")));
  const std::string zip = archivetest::WriteZipWithLibarchive(
      env.File("songs.zip"),
      {{"song.mdx", "Packed\r\nquery status=0\r\n"}, {"next.mdx", "Next\r\n"}, {"tune.mod", modBytes}});
  const std::string ini =
      env.Write("tolv.ini",
                "[tolv]\ntimer=1\n[extensions]\nmod=loadmod\nmdx=" + tolvtest::BinDir() + "/opmbridge.so\n");
  {
    CSettings settings;
    settings.SetPath(ini.c_str());
    CPlayer p(tolvtest::BackendsWith(fake));
    p.SetArchivers(&archivers);
    p.ReadSettings(settings);

    ASSERT_EQ(p.Open(OpenRequest::Member(zip, "song.mdx")), 1);
    ASSERT_EQ(p.LastOpenOutcome(), OpenLoaded);
    EXPECT_TRUE(std::filesystem::exists(folder + "song.mdx")) << "kept for the driver";
    EXPECT_EQ(p.KeptMember(), folder + "song.mdx");
    ASSERT_TRUE(env.WaitFor("argv 1 " + folder + "song.mdx"));
    ASSERT_TRUE(drivertest::WaitUntil([] { return FindDriverWindow(MdxDriverWindowClass); }, 3000));

    // The next member for the same driver: the first goes, the second stays.
    ASSERT_EQ(p.Open(OpenRequest::Member(zip, "next.mdx")), 1);
    ASSERT_EQ(p.LastOpenOutcome(), OpenLoaded);
    EXPECT_TRUE(env.WaitFor("load " + folder + "next.mdx"));
    // The halt of the open reaches the song before, never the new one.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::vector<std::string> log = env.Log();
    const auto load = std::find(log.begin(), log.end(), "load " + folder + "next.mdx");
    EXPECT_EQ(std::find(load, log.end(), "command 1 -1 -1"), log.end()) << "no stop after the load";
    EXPECT_FALSE(std::filesystem::exists(folder + "song.mdx"));
    EXPECT_TRUE(std::filesystem::exists(folder + "next.mdx"));

    // A converting loader's member goes after its load, and so does the kept
    // one; the driver hears the stop.
    ASSERT_EQ(p.Open(OpenRequest::Member(zip, "tune.mod")), 1);
    ASSERT_EQ(p.LastOpenOutcome(), OpenLoaded);
    EXPECT_FALSE(std::filesystem::exists(folder + "next.mdx"));
    EXPECT_FALSE(std::filesystem::exists(folder + "tune.mod"));
    EXPECT_EQ(p.KeptMember(), "");
    EXPECT_TRUE(env.WaitFor("command 1 -1 -1"));

    // A member that fails to load is not kept.
    env.Select(env.File("no-such-driver"));
    CloseDriverWindow(MdxDriverWindowClass);
    ASSERT_TRUE(drivertest::WaitUntil([] { return !FindDriverWindow(MdxDriverWindowClass); }, 3000));
    ASSERT_EQ(p.Open(OpenRequest::Member(zip, "song.mdx")), 1);
    EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
    EXPECT_FALSE(std::filesystem::exists(folder + "song.mdx"));
    EXPECT_EQ(p.KeptMember(), "");
  }
  RemoveTempFolder();
}

}  // namespace
