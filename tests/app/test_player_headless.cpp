// The player program end to end on the headless backend: a dropped song
// sounds as tolv-render renders it (of three dropped, the first), F6 and
// the pause hot key pause, skins set the screen size, start-up draws the
// same picture every run, start-up failures end with status 1 and a second
// instance quietly with 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>

#include "app/PlayerRun.h"
#include "platform/screen/IndexedPng.h"
#include "support/CorpusSongs.h"

namespace {

namespace fs = std::filesystem;
using apptest::PngSize;
using apptest::RunFolder;
using apptest::StartUpShot;
using apptest::StillSkin;
using apptest::WaveData;

constexpr size_t BytesPerSecond = 44100 * 4;

std::string CorpusMod() { return tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod"; }

// The song as tolv-render renders it in the player's folder, with options
// (words that end in a space) before it.
std::string Rendered(const RunFolder& run, const std::string& song, int seconds,
                     const std::string& options = "") {
  const std::string out = run.Path("render.wav");
  const auto r = rendertest::Render("--force --seconds " + std::to_string(seconds) + " " + options +
                                        rendertest::Quote(song) + " " + rendertest::Quote(out),
                                    run.work);
  EXPECT_EQ(r.status, 0) << r.err;
  return WaveData(out);
}

// Whether the status line (the bottom ten rows) differs between two
// screenshots of the start-up skin in the run's folder.
bool StatusLineChanged(const std::string& beforePng, const std::string& afterPng) {
  std::vector<uint8_t> before, after, palette;
  int32_t w = 0, h = 0;
  EXPECT_TRUE(ReadIndexedPng(beforePng, before, w, h, palette));
  EXPECT_TRUE(ReadIndexedPng(afterPng, after, w, h, palette));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  if (before.size() != size_t(640) * 480 || after.size() != before.size()) return false;
  const ptrdiff_t band = ptrdiff_t(470) * 640;
  return !std::equal(before.begin() + band, before.end(), after.begin() + band);
}

// The first 6 seconds the player wrote, from the corpus song dropped first:
// seconds 4 to 6 are the song's as it renders (it never faded out), and so
// are seconds 0 to 2 when fromStart.
void ExpectTheSongPlayedOn(const RunFolder& run, bool fromStart) {
  const std::string played = WaveData(run.Path("out.wav"));
  const std::string rendered = Rendered(run, CorpusMod(), 6);
  ASSERT_GE(played.size(), rendered.size());
  if (fromStart) {
    EXPECT_EQ(played.compare(0, 2 * BytesPerSecond, rendered, 0, 2 * BytesPerSecond), 0);
  }
  EXPECT_EQ(played.compare(4 * BytesPerSecond, 2 * BytesPerSecond, rendered, 4 * BytesPerSecond,
                           2 * BytesPerSecond),
            0)
      << "the song faded";
}

TEST(PlayerHeadless, DroppedModSoundsAsRendered) {
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  const auto r = run.Run("drop " + CorpusMod() + "\nwait-audio 10\nclose\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string played = WaveData(run.Path("out.wav"));
  const std::string rendered = Rendered(run, CorpusMod(), 10);
  ASSERT_EQ(rendered.size(), 10 * BytesPerSecond);
  ASSERT_GE(played.size(), rendered.size());
  EXPECT_TRUE(played.compare(0, rendered.size(), rendered) == 0) << "the first 10 s differ";
}

TEST(PlayerHeadless, TolvDropPlaysTheFile) {
  RunFolder run;
  const auto r = run.Run("wait-audio 3\nclose\n", "TOLV_DROP=" + rendertest::Quote(CorpusMod()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GE(WaveData(run.Path("out.wav")).size(), 3 * BytesPerSecond);
}

TEST(PlayerHeadless, ThreeDroppedFilesPlayTheFirst) {
  RunFolder run;
  const std::string others =
      tolvtest::CorpusDir() + "/mod/kollaps-tron.mod " + tolvtest::CorpusDir() + "/mod/The_Last_V8.mod";
  const auto r = run.Run("drop " + CorpusMod() + " " + others + "\nwait-idle\nwait-audio 3\nclose\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string played = WaveData(run.Path("out.wav"));
  const std::string rendered = Rendered(run, CorpusMod(), 3);
  ASSERT_GE(played.size(), rendered.size());
  EXPECT_TRUE(played.compare(0, rendered.size(), rendered) == 0) << "not the first file's sound";
}

// A dropped file that does not load (a playlist, archives, a text, a song
// that is not there) leaves the song playing as it was, and the status
// line says so; a dropped song that loads says nothing there.
TEST(PlayerHeadless, ADroppedFileThatDoesNotLoadLeavesTheSongPlaying) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"list.hpl", "; PlayList File\n" + CorpusMod() + "\n"},
                        {"songs.zip", std::string("PK\x03\x04", 4) + std::string(40, '\0')},
                        {"songs.lzh", std::string("\x1a\0-lh0-", 7) + std::string(40, '\0')},
                        {"notes.txt", "not a song\n"},
                        {"missing.mod", ""},
                        {"loads.mod", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFolder run;
    ASSERT_FALSE(run.dir.empty());
    const bool loads = std::string(c.name) == "loads.mod";
    const std::string dropped = loads ? CorpusMod() : run.Path(c.name);
    if (!c.bytes.empty()) run.Write(c.name, c.bytes);
    const auto r = run.Run("drop " + CorpusMod() + "\nwait-audio 2\nframes 2\nscreenshot before.png\ndrop " +
                           dropped + "\nwait-idle\nframes 2\nscreenshot after.png\nclose\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(StatusLineChanged(run.Path("before.png"), run.Path("after.png")), !loads)
        << "the status line's message";
  }
  // In real time: the sound before the drop, and seconds after it, is the
  // song's as it renders: it never faded out.
  RunFolder run;
  run.Write("list.hpl", cases[0].bytes);
  const auto r = run.Run("drop " + CorpusMod() + "\nwait-audio 2\ndrop " + run.Path("list.hpl") +
                             "\nwait-idle\nwait-audio 6\nclose\n",
                         "TOLV_AUDIO_PACE=realtime");
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectTheSongPlayedOn(run, true);
}

// A song chosen in the file selector that does not load (3000 bytes of
// noise named like a MOD) does as a dropped one: the song that plays plays
// on as it renders, and the status line says "Load Song Error!".
TEST(PlayerHeadless, ASongChosenInTheSelectorThatDoesNotLoadLeavesTheSongPlaying) {
  RunFolder run("run");
  ASSERT_FALSE(run.dir.empty());
  ASSERT_TRUE(fs::create_directory(run.Path("a_bad")));
  std::string noise(3000, '\0');
  uint32_t seed = 12345;
  for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  run.Write("a_bad/bad.mod", noise);
  // Up to the parent folder, down to a_bad, in, down to bad.mod: chosen.
  const auto r = run.Run("drop " + CorpusMod() +
                             "\nwait-audio 2\nkey BACK\nkey DOWN\nkey RETURN\nkey DOWN\nframes 2\n"
                             "screenshot before.png\nkey RETURN\nwait-idle\nframes 2\nscreenshot after.png\n"
                             "wait-audio 6\nclose\n",
                         "TOLV_AUDIO_PACE=realtime");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(StatusLineChanged(run.work + "/before.png", run.work + "/after.png")) << "no message";
  ExpectTheSongPlayedOn(run, false);
}

// In the file selector, a song whose path is longer than a playlist file
// holds is not added (Ctrl+Enter), and a save of the list that writes
// nothing (Ctrl+Insert, the list being empty) is said: each on standard
// error with its reason, and on the status line.
TEST(PlayerHeadless, PlayListEntriesAndSavesThatFailAreSaid) {
  RunFolder run("run");
  ASSERT_FALSE(run.dir.empty());
  const std::string folder = "a_" + std::string(250, 'f');
  ASSERT_TRUE(fs::create_directory(run.Path(folder)));
  ASSERT_TRUE(fs::copy_file(CorpusMod(), run.Path(folder + "/song.mod")));
  const std::string song = run.Path(folder + "/song.mod");
  ASSERT_GT(song.size(), 255u);
  // Up to the parent folder, down to the long one, in, down to the song.
  const auto r = run.Run(
      "key BACK\nkey DOWN\nkey RETURN\nkey DOWN\nframes 2\nscreenshot before.png\nkey ctrl+RETURN\nframes 2\n"
      "screenshot added.png\nkey ctrl+INSERT\nframes 2\nclose\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.err.find("tolv: " + song + ": not added to the playlist: a playlist name holds at most 255 bytes\n"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("tolv: " + run.Path(folder + "/halvoran.hpl") +
                       ": playlist not saved: the playlist is empty\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(run.Path(folder + "/halvoran.hpl")));
  EXPECT_TRUE(StatusLineChanged(run.work + "/before.png", run.work + "/added.png")) << "no message";
}

// A playlist of 3000 missing files before a song: chosen in the file
// selector, the song plays within a few frames, not one entry a frame.
TEST(PlayerHeadless, APlayListOfMissingFilesPassesThemAtOnce) {
  RunFolder run("run");
  ASSERT_FALSE(run.dir.empty());
  ASSERT_TRUE(fs::create_directory(run.Path("a_list")));
  std::string list = "; PlayList File\n";
  for (int i = 0; i < 3000; ++i) list += run.Path("gone/missing" + std::to_string(i) + ".mod") + "\n";
  run.Write("a_list/list.hpl", list + CorpusMod() + "\n");
  // Up to the parent folder, down to a_list, in, down to the list: chosen.
  const auto r = run.Run("key BACK\nkey DOWN\nkey RETURN\nkey DOWN\nkey RETURN\nwait-audio 1\nclose\n",
                         "TOLV_FRAME_REPORT=" + rendertest::Quote(run.Path("frames.txt")));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = rendertest::Slurp(run.Path("frames.txt"));
  ASSERT_EQ(report.rfind("frames=", 0), 0u) << report;
  // One entry a frame takes over 3000 frames; passing them at once leaves
  // the frames of the second of sound, a few hundred on a loaded machine.
  EXPECT_LT(std::stol(report.substr(7)), 1500) << report;
  EXPECT_GE(WaveData(run.Path("out.wav")).size(), BytesPerSecond);
}

// An effect chosen in the file selector, in a folder of its own outside
// the run directory: the wave views name its parameters where they said
// "EFFECT NOTHING", and a song loaded after it sounds as tolv-render
// renders it with that effect.
TEST(PlayerHeadless, AnEffectChosenInTheSelectorBecomesTheMasterEffect) {
  RunFolder run("run");
  ASSERT_FALSE(run.dir.empty());
  // Beside the player's folder, first among the folders listed there.
  ASSERT_TRUE(fs::create_directory(run.Path("a_fx")));
  ASSERT_TRUE(fs::copy_file(run.work + "/echofold.efctplug", run.Path("a_fx/echo_copy.efctplug")));
  // The wave views show while F hides the selector. In the selector: up
  // to the parent folder (the cursor on ".."), down to a_fx, in, down to
  // the effect, chosen. Then the song once more.
  const std::string song = CorpusMod();
  const auto r =
      run.Run("drop " + song +
                  "\nwait-audio 1\nkey F\nframes 3\nscreenshot nothing.png\nkey F\nkey BACK\nkey DOWN\n"
                  "key RETURN\nkey DOWN\nkey RETURN\nframes 3\nkey F\nframes 3\nscreenshot chosen.png\n"
                  "drop " +
                  song + "\nwait-idle\nwait-audio 5\nclose\n",
              "TOLV_AUDIO_PACE=realtime");
  ASSERT_EQ(r.status, 0) << r.err;
  // The effect line's row (the text colour 26), right of where "EFFECT
  // NOTHING" ends.
  auto inked = [&](const char* shot) {
    std::vector<uint8_t> pixels, palette;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(ReadIndexedPng(run.work + "/" + shot, pixels, w, h, palette)) << shot;
    int n = 0;
    for (int32_t y = 344; y < 353 && y < h; ++y)
      for (int32_t x = 100; x < w; ++x) n += pixels[size_t(y * w + x)] == 26;
    return n;
  };
  EXPECT_EQ(inked("nothing.png"), 0);
  EXPECT_GT(inked("chosen.png"), 100) << "the effect's parameters";

  // As tolv-render renders it in the player's folder, plain and with the
  // shipped echofold.efctplug (the same library).
  const std::string plain = Rendered(run, song, 2),
                    withEffect = Rendered(run, song, 2, "--effect echofold.efctplug ");
  ASSERT_EQ(withEffect.size(), 2 * BytesPerSecond);
  ASSERT_NE(withEffect, plain);
  const std::string played = WaveData(run.Path("out.wav"));
  EXPECT_EQ(played.compare(0, BytesPerSecond, plain, 0, BytesPerSecond), 0) << "the first second is plain";
  EXPECT_NE(played.find(withEffect), std::string::npos) << "the song loaded later sounds with the effect";
}

// F6 and the pause hot key pause and resume alike.
class PlayerPause : public ::testing::TestWithParam<const char*> {};

TEST_P(PlayerPause, PausesAndResumes) {
  RunFolder run;
  const std::string pause = GetParam();
  // Paused after a second: many frames later the output holds little more
  // than the buffers already queued.
  auto r = run.Run("drop " + CorpusMod() + "\nwait-audio 1\n" + pause + "\nframes 300\nclose\n",
                   "TOLV_AUDIO_PACE=realtime");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string paused = WaveData(run.Path("out.wav"));
  EXPECT_LT(paused.size(), 3 * BytesPerSecond);
  const std::string rendered = Rendered(run, CorpusMod(), 3);
  EXPECT_TRUE(rendered.compare(0, paused.size(), paused) == 0) << "the paused sound has gaps or differs";
  // Again plays on.
  r = run.Run("drop " + CorpusMod() + "\nwait-audio 1\n" + pause + "\n" + pause + "\nwait-audio 2\nclose\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GE(WaveData(run.Path("out.wav")).size(), 2 * BytesPerSecond);
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayerPause, ::testing::Values("key F6", "hotkey pause"),
                         [](const auto& info) { return std::string(info.index == 0 ? "F6" : "HotKey"); });

TEST(PlayerHeadless, StartUpPictureIsTheSameEveryRun) {
  RunFolder run;
  // The shipped skin's meter and status line show the time of day: the
  // picture is taken with the built-in widgets alone.
  run.Write("startup.skin", StillSkin);
  std::string first;
  for (int i = 0; i < 2; ++i) {
    const auto r = run.Run(StartUpShot);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(PngSize(run.Path("start.png")), std::make_pair(640u, 480u));
    const std::string png = rendertest::Slurp(run.Path("start.png"));
    if (i == 0) first = png;
    EXPECT_EQ(png, first);
  }
}

TEST(PlayerHeadless, DroppedSkinSetsTheScreenSize) {
  RunFolder run;
  run.Write("small.skin", "setdisplaysize 320 200\n");
  const auto r = run.Run("drop small.skin\nframes 3\nscreenshot small.png\nclose\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PngSize(run.Path("small.png")), std::make_pair(320u, 200u));
  // F2 goes back to the start-up skin.
  const auto back = run.Run("drop small.skin\nframes 2\nkey F2\nframes 3\nscreenshot back.png\nclose\n");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(PngSize(run.Path("back.png")), std::make_pair(640u, 480u));
}

TEST(PlayerHeadless, SkinNamesAndBadSkins) {
  RunFolder run;
  // Only a name longer than ".skin" that ends in it exactly is a skin; the
  // others go to the player (which cannot load them) and change nothing.
  run.Write(".skin", "setdisplaysize 320 200\n");
  run.Write("a.SKIN", "setdisplaysize 320 200\n");
  const auto r = run.Run(
      "drop .skin\ndrop a.SKIN\nwait-idle\nframes 3\nscreenshot s.png\ndrop missing.skin\nframes 2\nclose\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PngSize(run.Path("s.png")), std::make_pair(640u, 480u));
  EXPECT_NE(r.err.find("cannot open missing.skin"), std::string::npos) << r.err;
}

TEST(PlayerHeadless, EscapeCloses) {
  RunFolder run;
  const auto r = run.Run("key ESC\nframes 100000\n", "", 60);
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(PlayerHeadless, BadScriptLinesEndWithStatus2) {
  RunFolder run;
  for (const char* line : {"jump 3\n", "key NOSUCHKEY\n", "move 1\n", "frames x\n"}) {
    const auto r = run.Run(line);
    EXPECT_EQ(r.status, 2) << line << r.err;
    EXPECT_NE(r.err.find("script line 1"), std::string::npos) << r.err;
  }
}

// Start-up failures: each reported as the table says, status 1, no leak
// (the sanitizer build fails the status on one).
struct FailureCase {
  const char* name;
  const char* setup;  // shell commands in the run folder
  const char* message;
  const char* env = "";  // VAR=value words for the run
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PlayerStartUpFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PlayerStartUpFailure, ReportsAndEndsWithStatus1) {
  RunFolder run;
  ASSERT_EQ(system(("cd " + rendertest::Quote(run.dir) + " && " + GetParam().setup).c_str()), 0);
  const auto r = run.Run("close\n", GetParam().env);
  EXPECT_EQ(r.status, 1) << r.err;
  if (*GetParam().message) {
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerStartUpFailure,
    // The box's text is the name alone; the line before it says why.
    ::testing::Values(
        FailureCase{"NoStartupKey", "sed -i '/^startup=/d' tolv.ini",
                    "tolv: no start-up skin: tolv.ini names none ([tolv] startup)\n"
                    "tolv: cannot open \n"},
        FailureCase{"EmptyStartup", "sed -i 's/^startup=.*/startup=/' tolv.ini",
                    "tolv: no start-up skin: tolv.ini names none ([tolv] startup)\n"
                    "tolv: cannot open \n"},
        FailureCase{"NoSettingsFile", "rm tolv.ini",
                    "tolv: no start-up skin: cannot read tolv.ini: No such file or directory (in /"},
        FailureCase{"SettingsFileAFolder", "rm tolv.ini && mkdir tolv.ini",
                    "tolv: no start-up skin: cannot read tolv.ini: is a directory (in /"},
        FailureCase{"MissingSkin", "rm startup.skin",
                    "tolv: cannot open the start-up skin startup.skin: No such file or directory\n"
                    "tolv: cannot open startup.skin\n"},
        FailureCase{"SkinAFolder", "rm startup.skin && mkdir startup.skin",
                    "tolv: cannot open the start-up skin startup.skin: is a directory\n"
                    "tolv: cannot open startup.skin\n"},
        FailureCase{"UnknownPlatform", "true",
                    "tolv: TOLV_PLATFORM=bogus names no backend (sdl or headless)\n", "TOLV_PLATFORM=bogus"},
        FailureCase{"MissingPack", "rm tolv.tpk",
                    "tolv: tolv.tpk\xe3\x81\x8c\xe8\xa6\x8b\xe3\x81\xa4\xe3\x81\x8b\xe3\x82\x8a"
                    "\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93\xe3\x81\xa7\xe3\x81\x97\xe3\x81\x9f"},
        FailureCase{"PackNotAPack", "echo nothing > tolv.tpk", "tolv.tpk"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerHeadless, SecondInstanceEndsSilently) {
  RunFolder run;
  const std::string lock = run.Path("xdg/tolv.lock");
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  // The script would fail with status 2 if it ran at all.
  const auto r = run.Run("no such command\n");
  close(fd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(rendertest::Slurp(run.Path("out.wav")).size());
}

}  // namespace
