// tolv-render and the files around it: the output it must not destroy,
// hostile songs, settings, patch configurations and effect libraries it must
// refuse at once with one line that names the file and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loading/MidiFixtures.h"
#include "support/OutputNodes.h"
#include "support/Scratch.h"
#include "tests/tools/RenderToolRun.h"

namespace fs = std::filesystem;
using namespace rendertest;

namespace {

// A scratch folder of this test and process, emptied first.
std::string Scratch(const std::string& name) {
  const std::string dir = TestFile("files_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The names in dir other than the ones listed.
std::vector<std::string> Others(const std::string& dir, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

std::string Settings() { return "--ini " + Quote(tolvtest::RunDir() + "/tolv.ini") + " "; }

TEST(RenderToolFiles, HelpPrintsTheUsageOnStandardOutput) {
  for (const char* args : {"--help", "-h", "--wavemix 1 --help"}) {
    RunResult r = Render(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out.rfind("usage: tolv-render", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--force"), std::string::npos);
    EXPECT_EQ(r.err, "") << args;
  }
}

TEST(RenderToolFiles, AnExistingOutputIsKeptUnlessForced) {
  const std::string dir = Scratch("keep");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  const std::string out = dir + "/b.wav";
  std::ofstream(out) << "precious";
  // The mistake of "./run.sh a.mod b.mod": the second song is not written over.
  const std::string other = LoopingSong().Write(dir + "/c.mod");
  const std::string otherBytes = Slurp(other);
  const std::string dangling = dir + "/gone.wav";
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), dangling.c_str()), 0);
  for (const std::string& target : {out, other, dangling}) {
    RunResult r = Render("--seconds 0.2 " + Quote(song) + " " + Quote(target));
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_EQ(r.ErrLines(), 1) << r.err;
    EXPECT_NE(r.err.find(target + ": exists"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(Slurp(out) == "precious") << "the output was written over";
  EXPECT_TRUE(Slurp(other) == otherBytes) << "the second song was written over";
  EXPECT_FALSE(fs::exists(dir + "/nowhere"));

  RunResult r = Render("--force --seconds 0.2 " + Quote(song) + " " + Quote(out));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(out).substr(0, 4), "RIFF");
  EXPECT_EQ(Slurp(out).size(), 44u + 8820u * 4);
  EXPECT_EQ(Others(dir, {"a.mod", "b.wav", "c.mod", "gone.wav"}), std::vector<std::string>{})
      << "no temporary file is left";
  // A new name is written without --force; a directory is never replaced.
  EXPECT_EQ(Render("--seconds 0.2 " + Quote(song) + " " + Quote(dir + "/new.wav")).status, 0);
  fs::create_directories(dir + "/folder.wav");
  r = Render("--force --seconds 0.2 " + Quote(song) + " " + Quote(dir + "/folder.wav"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("folder.wav: is a directory"), std::string::npos) << r.err;
}

// An OUT that exists is refused before the song is read: the one line says
// so, whether or not the song would load.
TEST(RenderToolFiles, AnExistingOutputIsRefusedBeforeTheSongIsLoaded) {
  const std::string dir = Scratch("refused");
  const std::string out = dir + "/b.wav";
  std::ofstream(out) << "precious";
  std::ofstream(dir + "/junk.mod") << "not a module";
  for (const std::string& song :
       {dir + "/junk.mod", dir + "/missing.mod", LoopingSong().Write(dir + "/a.mod")}) {
    RunResult r = Render("--seconds 0.2 " + Quote(song) + " " + Quote(out));
    EXPECT_EQ(r.status, 1) << song;
    EXPECT_EQ(r.err, "tolv-render: " + out + ": exists (give --force to replace it)\n") << song;
  }
  EXPECT_TRUE(Slurp(out) == "precious");
}

std::string Le32(uint32_t v) {
  return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
}

// A FIFO named as OUT is written where it is, with or without --force: it
// is never replaced by a regular file. It cannot seek back for the sizes,
// so its header gives those of a WAVE of unknown length.
TEST(RenderToolFiles, AFifoIsWrittenWhereItIs) {
  const std::string dir = Scratch("fifos");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  for (const char* force : {"", "--force "}) {
    SCOPED_TRACE(force);
    const std::string fifo = dir + "/pipe" + (*force ? "f" : "") + ".wav";
    tolvtest::FifoReader reader(fifo);
    ASSERT_TRUE(reader.Made());
    RunResult r = Render(std::string(force) + "--seconds 0.2 " + Quote(song) + " " + Quote(fifo));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string& got = reader.Finish();
    ASSERT_EQ(got.size(), 44u + 8820u * 4);
    EXPECT_EQ(got.substr(0, 4), "RIFF");
    EXPECT_EQ(got.substr(40, 4), Le32(0x7FFFF000)) << "the data size of a stream";
    EXPECT_TRUE(tolvtest::IsFifo(fifo));
  }
  EXPECT_EQ(Others(dir, {"a.mod", "pipe.wav", "pipef.wav"}), std::vector<std::string>{})
      << "no temporary file is left";
  // Anything else is refused, with --force too.
  RunResult r = Render("--force --seconds 0.2 " + Quote(song) + " " + Quote(dir + "/gone.wav"));
  EXPECT_EQ(r.status, 0) << "a new name";
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/dangling.wav").c_str()), 0);
  r = Render("--force --seconds 0.2 " + Quote(song) + " " + Quote(dir + "/dangling.wav"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("dangling.wav: exists (a symbolic link to nothing)"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir + "/nowhere"));
}

// A device named as OUT is written where it is, with or without --force.
TEST(RenderToolFiles, ADeviceIsWrittenWhereItIs) {
  const std::string dir = Scratch("devices");
  for (const char* name : {"/null", "/nullf"})
    if (!tolvtest::MakeNullDeviceNode(dir + name)) GTEST_SKIP() << tolvtest::NoDeviceNodes;
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  for (const char* force : {"", "--force "}) {
    SCOPED_TRACE(force);
    const std::string node = dir + "/null" + (*force ? "f" : "");
    RunResult r = Render(std::string(force) + "--seconds 0.2 " + Quote(song) + " " + Quote(node));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(tolvtest::IsCharacterDevice(node)) << "the device was replaced";
  }
  EXPECT_EQ(Others(dir, {"a.mod", "null", "nullf"}), std::vector<std::string>{})
      << "no temporary file is left";
}

// A write the system refuses is named with its reason.
TEST(RenderToolFiles, AWriteThatFailsSaysWhy) {
  const std::string dir = Scratch("full");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  const RunResult r = Render("--seconds 0.2 " + Quote(song) + " /dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("tolv-render: cannot write /dev/full: No space left on device\n", 0), 0u) << r.err;
}

TEST(RenderToolFiles, AFailedRenderLeavesTheOutputAsItWas) {
  const std::string dir = Scratch("failed");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  // 128 orders of rows of 31 ticks on 32 channels: well over an hour before
  // its first pass ends, and slow to render, so little is written meanwhile.
  modtest::TinyMod slow = LoopingSong();
  slow.channels = 32;
  slow.magic = "32CH";
  slow.songLength = 128;
  slow.orders.assign(128, 0);
  for (int row = 0; row < 64; row += 4)
    for (int k = 0; k < 32; ++k) slow.Set(0, row, k, modtest::Cell{ModPeriodTable[24 + k % 12], 1, 0, 0});
  slow.Set(0, 0, 3, modtest::Cell{0, 0, 0xF, 31});
  const std::string hour = slow.Write(dir + "/slow.mod");
  const std::string out = dir + "/b.wav";
  const std::vector<std::string> known = {"a.mod", "slow.mod", "b.wav"};
  struct Case {
    const char* what;
    std::string prefix, args;
    int status;
  } cases[] = {
      // The file size limit stops the write after 64 KiB.
      {"disk full", "ulimit -f 64 &&", "", 1},
      // Stopped by the time limit in the middle of the hour.
      {"interrupted", "", Quote(hour), 124},
      {"song fails", "", Quote(dir + "/missing.mod"), 1},
  };
  for (const Case& c : cases) {
    std::ofstream(out) << "precious";
    const std::string args = c.args.empty() ? Quote(song) : c.args;
    RunResult r = Render("--force " + std::string(c.status == 124 ? "--seconds 86400 " : "--seconds 5 ") +
                             args + " " + Quote(out),
                         dir, c.prefix, c.status == 124 ? 2 : 120);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_TRUE(Slurp(out) == "precious") << c.what << ": the output was written over";
    EXPECT_EQ(Others(dir, known), std::vector<std::string>{}) << c.what << ": no temporary file is left";
  }
}

// tolv-render ARGS run by the shell in dir with the redirections given; its
// exit status.
int RenderWithRedirections(const std::string& dir, const std::string& args, const std::string& redirections) {
  const std::string cmd = "cd " + Quote(dir) + " && timeout -k 5 120 " +
                          Quote(tolvtest::BinDir() + "/tolv-render") + " " + args + " " + redirections;
  const int s = system(("sh -c " + Quote(cmd)).c_str());
  return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

// OUT "-" is standard output, and so is any name of the file standard output
// is: the sound goes there alone, the two lines of figures to standard
// error. A file gets its sizes filled in where the header began; a pipe and
// a file opened to append get those of a WAVE of unknown length.
TEST(RenderToolFiles, StandardOutputTakesTheSoundAlone) {
  const std::string dir = Scratch("stdout");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  ASSERT_EQ(Render("--seconds 0.2 " + Quote(song) + " ref.wav", dir).status, 0);
  const std::string ref = Slurp(dir + "/ref.wav");
  ASSERT_EQ(ref.size(), 44u + 8820u * 4);
  const std::string unknown = Le32(0x7FFFF000), known = Le32(8820 * 4);
  struct Case {
    const char* what;
    const char* out;
    const char* redirections;
    const char* before;  // what out.wav holds first
    const std::string& size;
  } cases[] = {
      {"a pipe", "-", "2>err | cat >out.wav", "", unknown},
      {"a pipe by its name", "/dev/stdout", "2>err | cat >out.wav", "", unknown},
      {"a file", "-", ">out.wav 2>err", "", known},
      {"a file appended to", "-", ">>out.wav 2>err", "head", unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tolvtest::WriteBytes(dir + "/out.wav", c.before);
    EXPECT_EQ(RenderWithRedirections(dir, "--seconds 0.2 " + Quote(song) + " " + c.out, c.redirections), 0);
    const std::string got = Slurp(dir + "/out.wav");
    const std::string before = c.before;
    ASSERT_EQ(got.size(), before.size() + ref.size());
    EXPECT_EQ(got.substr(0, before.size()), before);
    EXPECT_EQ(got.substr(before.size() + 40, 4), c.size);
    EXPECT_TRUE(got.substr(before.size() + 44) == ref.substr(44)) << "the sound differs";
    const std::string err = OwnErr(Slurp(dir + "/err"));
    EXPECT_EQ(err.rfind("clipped=", 0), 0u) << err;
    EXPECT_NE(err.find("\nframes=8820 "), std::string::npos) << err;
    EXPECT_EQ(Others(dir, {"a.mod", "ref.wav", "out.wav", "err"}), std::vector<std::string>{})
        << "no file named - and no temporary file";
  }
}

// OUT is never a file the render reads, whatever name reaches it (a hard
// link, a symbolic link, standard output), with --force or without: it is
// refused before anything is written, and the file stays as it was.
TEST(RenderToolFiles, TheOutputIsNeverAFileTheRenderReads) {
  const std::string dir = Scratch("inputs");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  const std::string songBytes = Slurp(song);
  ASSERT_EQ(link(song.c_str(), (dir + "/hard.mod").c_str()), 0);
  ASSERT_EQ(symlink("a.mod", (dir + "/soft.wav").c_str()), 0);
  const std::string iniBytes = Slurp(tolvtest::RunDir() + "/tolv.ini");
  tolvtest::WriteBytes(dir + "/my.ini", iniBytes);
  fs::copy_file(tolvtest::BinDir() + "/lofi.efctplug", dir + "/lofi.efctplug");
  const std::string effectBytes = Slurp(dir + "/lofi.efctplug");
  const std::string asSong = ": the same file as the song a.mod\n";
  struct Case {
    std::string args, redirections, line;
  } cases[] = {
      {"a.mod a.mod", "", "cannot write a.mod" + asSong},
      {"--force a.mod a.mod", "", "cannot write a.mod" + asSong},
      {"--force a.mod hard.mod", "", "cannot write hard.mod" + asSong},
      {"--force a.mod soft.wav", "", "cannot write soft.wav" + asSong},
      {"--force a.mod " + Quote(dir + "/a.mod"), "", "cannot write " + dir + "/a.mod" + asSong},
      {"a.mod -", ">>a.mod", "cannot write standard output" + asSong},
      {"--force --ini my.ini a.mod my.ini", "",
       "cannot write my.ini: the same file as the settings file my.ini\n"},
      {"--force --effect lofi.efctplug a.mod lofi.efctplug", "",
       "cannot write lofi.efctplug: the same file as the effect library ./lofi.efctplug\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.redirections);
    EXPECT_EQ(RenderWithRedirections(dir, "--seconds 0.2 " + c.args, c.redirections + " 2>err"), 1);
    EXPECT_EQ(OwnErr(Slurp(dir + "/err")), "tolv-render: " + c.line);
    EXPECT_TRUE(Slurp(song) == songBytes) << "the song was written over";
    EXPECT_TRUE(Slurp(dir + "/my.ini") == iniBytes) << "the settings file was written over";
    EXPECT_TRUE(Slurp(dir + "/lofi.efctplug") == effectBytes) << "the effect library was written over";
    EXPECT_EQ(Others(dir, {"a.mod", "hard.mod", "soft.wav", "my.ini", "lofi.efctplug", "err"}),
              std::vector<std::string>{});
  }
  EXPECT_TRUE(fs::is_symlink(dir + "/soft.wav"));
}

// A file --force replaces keeps its permission bits (a private file stays
// private), through a link to it too. The new file is a file of its own: a
// hard link to the old one keeps the old bytes.
TEST(RenderToolFiles, AReplacedOutputKeepsItsPermissions) {
  const std::string dir = Scratch("modes");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  struct Case {
    const char* out;  // the name given; link.wav names b.wav
    fs::perms mode;
  } cases[] = {
      {"b.wav", fs::perms(0600)},
      {"link.wav", fs::perms(0600)},
      {"b.wav", fs::perms(0664)},  // wider than the umask leaves a new file
      {"b.wav", fs::perms(0751)},
  };
  ASSERT_EQ(symlink("b.wav", (dir + "/link.wav").c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.out) + " " + std::to_string(int(c.mode)));
    tolvtest::WriteBytes(dir + "/b.wav", "precious");
    fs::permissions(dir + "/b.wav", c.mode);
    fs::remove(dir + "/old.wav");
    ASSERT_EQ(link((dir + "/b.wav").c_str(), (dir + "/old.wav").c_str()), 0);
    const RunResult r = Render("--force --seconds 0.2 a.mod " + std::string(c.out), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir + "/b.wav").substr(0, 4), "RIFF");
    EXPECT_EQ(fs::status(dir + "/b.wav").permissions(), c.mode);
    EXPECT_TRUE(fs::is_symlink(dir + "/link.wav"));
    EXPECT_EQ(Slurp(dir + "/old.wav"), "precious") << "a hard link keeps the old file";
  }
}

// A path as long as the system takes (4095 bytes) is an OUT like any other:
// the temporary file beside it is made below its folder.
TEST(RenderToolFiles, TheLongestPathsAreOutputs) {
  const std::string dir = Scratch("long");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  const std::string deep = tolvtest::MakeDeepFolder(dir, 3900);
  for (size_t length : {4087, 4088, 4095}) {
    SCOPED_TRACE(length);
    const std::string leaf(length - deep.size() - 1, 'w');
    const std::string out = deep + "/" + leaf;
    ASSERT_EQ(out.size(), length);
    for (const char* force : {"", "--force "}) {
      const RunResult r = Render(std::string(force) + "--seconds 0.2 " + Quote(song) + " " + Quote(out));
      EXPECT_EQ(r.status, 0) << force << r.err;
      EXPECT_EQ(Slurp(out).size(), 44u + 8820u * 4) << force;
    }
    EXPECT_EQ(Others(deep, {leaf}), std::vector<std::string>{}) << "no temporary file is left";
    fs::remove(out);
  }
  fs::remove_all(dir);
}

// Every song extension the shipped settings register, each with the hostile
// kinds of file: none may hang, read a gigabyte or load.
TEST(RenderToolFiles, HostileSongFilesAreRefusedAtOnce) {
  const std::string dir = Scratch("hostile");
  struct Kind {
    const char* name;
    const char* why;
  } kinds[] = {{"fifo", "not a regular file"},
               {"zero", "not a regular file"},
               {"folder", "is a directory"},
               {"sparse", "too large"}};
  for (const char* ext : {"mod", "s3m", "xm", "it", "mid", "MOD"}) {
    for (const Kind& k : kinds) {
      const std::string path = dir + "/" + k.name + "." + ext;
      const std::string kind = k.name;
      if (kind == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      }
      if (kind == "zero") {
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
      }
      if (kind == "folder") fs::create_directories(path);
      if (kind == "sparse") {
        std::ofstream(path).close();
        fs::resize_file(path, uintmax_t(2) << 30);
      }
      RunResult r = Render(Settings() + Quote(path), dir, "", 60);
      EXPECT_EQ(r.status, 1) << path << ": " << r.err;
      EXPECT_EQ(r.ErrLines(), 1) << r.err;
      EXPECT_NE(r.err.find("cannot load " + path + ": " + k.why), std::string::npos) << r.err;
    }
  }
}

TEST(RenderToolFiles, HostileSettingsFilesAreNamed) {
  const std::string dir = Scratch("settings");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  const std::string fifo = dir + "/fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir + "/folder.ini");
  struct Case {
    std::string ini;
    const char* why;
  } cases[] = {{"/dev/zero", "not a regular file"},
               {fifo, "not a regular file"},
               {dir + "/folder.ini", "is a directory"},
               {dir + "/missing.ini", "No such file"}};
  for (const Case& c : cases) {
    RunResult r = Render("--ini " + Quote(c.ini) + " " + Quote(song), dir, "", 60);
    EXPECT_EQ(r.status, 2) << c.ini;
    EXPECT_EQ(r.ErrLines(), 1) << r.err;
    EXPECT_NE(r.err.find("settings file " + c.ini + ": " + c.why), std::string::npos) << r.err;
  }
  // tolv.ini in the working directory is the player's settings file: one
  // that cannot be read is reported, not replaced by the shipped one.
  fs::create_directories(dir + "/tolv.ini");
  RunResult r = Render(Quote(song), dir, "", 60);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tolv.ini: is a directory"), std::string::npos) << r.err;
}

// A MIDI song takes its patches from timidity.cfg in the working directory:
// when that fails the message names it, not only the song. A song none of
// whose programs finds a patch would be silence: it fails as well.
TEST(RenderToolFiles, PatchConfigurationFailuresNameTheConfiguration) {
  const std::string dir = Scratch("midi");
  miditest::Smf smf;
  smf.tracks.push_back(miditest::Smf::Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}}));
  miditest::WriteFile(dir + "/a.mid", smf.Bytes());
  miditest::WriteFile(dir + "/pat/p.pat", miditest::GusPatch({miditest::GusWave{}}));
  const std::string cfg = dir + "/timidity.cfg";
  const std::string silent = "none of its programs has a patch that loads (from " + cfg + ")";
  struct Case {
    const char* what;
    const char* text;  // null: made below
    int status;
    std::string why;  // after "cannot load a.mid: "; empty: none
  } cases[] = {
      {"empty", "", 1, cfg + ": empty file"},
      {"missing", nullptr, 1, cfg + ": No such file"},
      {"folder", nullptr, 1, cfg + ": is a directory"},
      {"fifo", nullptr, 1, cfg + ": not a regular file"},
      {"sources itself", "dir pat\nsource timidity.cfg\nsource timidity.cfg\n0 p\n", 0, ""},
      {"patch is a fifo", "dir fifo\n0 p\n", 1, silent},
      {"no patch of the song's programs", "dir pat\n1 p\n0 missing\n", 1, silent},
  };
  fs::create_directories(dir + "/fifo");
  ASSERT_EQ(mkfifo((dir + "/fifo/p.pat").c_str(), 0600), 0);
  for (const Case& c : cases) {
    fs::remove_all(cfg);
    const std::string what = c.what;
    if (c.text) miditest::WriteText(cfg, c.text);
    if (what == "folder") fs::create_directories(cfg);
    if (what == "fifo") {
      ASSERT_EQ(mkfifo(cfg.c_str(), 0600), 0);
    }
    RunResult r = Render(Settings() + "a.mid", dir, "", 60);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    if (!c.why.empty()) {
      EXPECT_EQ(r.ErrLines(), 1) << r.err;
      EXPECT_NE(r.err.find("cannot load a.mid: " + c.why), std::string::npos) << r.err;
    }
  }
}

// The user asked for the effect: a render without it is a failure. The
// player's own default.efctplug, missing here, leaves songs dry and quiet.
TEST(RenderToolFiles, AnEffectThatCannotBeLoadedFailsTheRender) {
  const std::string dir = Scratch("effects");
  const std::string song = LoopingSong().Write(dir + "/a.mod");
  std::ofstream(dir + "/text.efctplug") << "not a library";
  fs::copy_file("/lib/x86_64-linux-gnu/libm.so.6", dir + "/noentry.efctplug");
  fs::copy_file(tolvtest::BinDir() + "/lofi.efctplug", dir + "/lofi.efctplug");
  struct Case {
    const char* effect;
    int status;
    const char* why;
  } cases[] = {
      {"nonexistent.efctplug", 1, "not found"},
      {"./lofi.efctplug", 1, "bare file name"},
      {"lofi.so", 1, "bare file name"},
      {"text.efctplug", 1, "text.efctplug"},
      {"noentry.efctplug", 1, "not an effect library"},
      {"lofi.efctplug", 0, nullptr},
  };
  for (const Case& c : cases) {
    const std::string out = dir + "/out.wav";
    std::remove(out.c_str());
    RunResult r = Render("--seconds 0.2 --effect " + Quote(c.effect) + " " + Quote(song) + " out.wav", dir);
    EXPECT_EQ(r.status, c.status) << c.effect << ": " << r.err;
    if (!c.why) {
      EXPECT_EQ(r.err, "") << c.effect;
      continue;
    }
    EXPECT_EQ(r.ErrLines(), 1) << r.err;
    EXPECT_NE(r.err.find(std::string("cannot load effect ") + c.effect), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.effect;
  }
  EXPECT_EQ(Render("--seconds 0.2 " + Quote(song), dir).err, "") << "no word of the missing default effect";
}

}  // namespace
