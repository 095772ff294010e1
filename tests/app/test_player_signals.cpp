// The player ended by SIGTERM, SIGINT or SIGHUP, as a desktop session or a
// terminal ends it: it goes through its exit sequence and its private
// temporary folder (with what was extracted into it) goes too; the status
// says which signal ended it. So it is when the signal comes at any step of
// the run's start (the making of the window system included) and of its
// end (the exit sequence and the end of the process included); a second
// signal while it ends takes what the first would have.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/PlayerRun.h"
#include "platform/PlatformBackends.h"
#include "platform/window/WindowSystem.h"
#include "player/app/PlayerProgram.h"
#include "support/Scratch.h"
#include "support/WaitUntil.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using apptest::RunFolder;

// The private folders tolv-XXXXXX in dir.
std::vector<std::string> PrivateFolders(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("tolv-", 0) == 0) found.push_back(e.path().string());
  return found;
}

// The environment tolv runs with here, as NAME=value: the test's own
// without any TOLV_ variable, headless, with run's script, sound file and
// lock folder, and temp as the temporary folder.
std::vector<std::string> PlayerEnvironment(const RunFolder& run, const std::string& temp) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("TMPDIR=", 0) != 0 && v.rfind("TOLV_", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0)
      env.push_back(v);
  }
  for (const std::string& v :
       {std::string("TOLV_PLATFORM=headless"), "TOLV_SCRIPT=" + run.Path("script.txt"),
        "TOLV_AUDIO_OUT=" + run.Path("out.wav"), "XDG_RUNTIME_DIR=" + run.Path("xdg"), "TMPDIR=" + temp})
    env.push_back(v);
  return env;
}

// tolv started headless in run's folder with every signal at its default,
// as a session starts it; its pid.
pid_t StartPlayer(const RunFolder& run, const std::string& temp) {
  std::vector<std::string> env = PlayerEnvironment(run, temp);
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = tolvtest::BinDir();
  program += "/tolv";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, run.work.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, run.Path("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, run.Path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// The process's wait status once it ended; -1 (and killed) when it did not
// end within ms.
int WaitForEnd(pid_t pid, int ms) {
  int status = -1;
  const bool ended = tolvtest::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms, 20);
  if (ended) return status;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

class PlayerSignals : public testing::TestWithParam<int> {};

TEST_P(PlayerSignals, EndTheRunAndTakeThePrivateFolderWithThem) {
  const int signal = GetParam();
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  const std::string temp = run.Path("tmp");
  fs::create_directories(temp);
  // Up and drawing, then frames for far longer than the test waits.
  run.Write("script.txt", "frames 2\nscreenshot up.png\nframes 1000000000\n");
  const pid_t pid = StartPlayer(run, temp);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(tolvtest::WaitUntil([&] { return fs::exists(run.Path("up.png")); }, 60000, 20))
      << rendertest::Slurp(run.Path("stderr.txt"));
  const std::vector<std::string> folders = PrivateFolders(temp);
  ASSERT_EQ(folders.size(), 1u);
  // As a member extracted for a song would lie there.
  tolvtest::WriteBytes(folders[0] + "/member.mod", "extracted");
  ASSERT_EQ(kill(pid, signal), 0);
  const int status = WaitForEnd(pid, 30000);
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status << ": " << rendertest::Slurp(run.Path("stderr.txt"));
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
  }
  EXPECT_EQ(PrivateFolders(temp), std::vector<std::string>{}) << "the private folder was left behind";
  EXPECT_EQ(rendertest::Slurp(run.Path("stderr.txt")), "");
}

// RunPlayerProgram in a child of the test's process, in run's folder with
// the player's environment (and more NAME=value in extra), its standard
// error in stderr.txt, over the window system makeSystem makes; at each
// step the child calls atStep, which answers true once it sent what it
// meant to. The child's wait status (-1 when it did not end in a minute):
// as main returns, the child ends through exit, with the run's status, or
// 121 when atStep never answered true.
int RunProgramInChild(const RunFolder& run, const std::string& temp, const std::vector<std::string>& extra,
                      const WindowSystemFn& makeSystem, const std::function<bool(const char*)>& atStep) {
  // The test's process has no other thread to carry into the child.
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int err = open(run.Path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0 || chdir(run.work.c_str()) != 0) _exit(120);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
    std::vector<std::string> env = PlayerEnvironment(run, temp);
    env.insert(env.end(), extra.begin(), extra.end());
    if (clearenv() != 0) _exit(120);
    for (const std::string& v : env) {
      const size_t eq = v.find('=');
      if (eq == 0 || eq == std::string::npos) continue;
      if (setenv(v.substr(0, eq).c_str(), v.c_str() + eq + 1, 1) != 0) _exit(120);
    }
    bool sent = false;
    const int status = RunPlayerProgram(makeSystem, DefaultPlatformBackends, [&](const char* reached) {
      if (!sent) sent = atStep(reached);
    });
    std::exit(sent ? status : 121);
  }
  return WaitForEnd(pid, 60000);
}

// run's folder ready for a run in this process: the built-in widgets alone
// (the run in this program loads no plug-in) and script as its script. Its
// own temporary folder, made there.
std::string ReadyForARunHere(const RunFolder& run, const std::string& script) {
  run.Write("startup.skin", apptest::StillSkin);
  run.Write("script.txt", script);
  const std::string temp = run.Path("tmp");
  fs::create_directories(temp);
  return temp;
}

// A step's name as a test's name: its words run together.
std::string StepName(const char* step) {
  std::string name;
  for (const char* c = step; *c; ++c)
    if (*c != ' ') name += *c;
  return name;
}

// The temporary files of the sound file out.wav in dir (.out.wav.XXXXXX).
std::vector<std::string> SoundTemporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".out.wav.", 0) == 0) found.push_back(e.path().string());
  return found;
}

// The run ended as SIGTERM ends it: status 128 + SIGTERM, and no private
// folder left in temp.
void ExpectEndedBySigterm(int status, const RunFolder& run, const std::string& temp) {
  const std::string err = rendertest::Slurp(run.Path("stderr.txt"));
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status << ": " << err;
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << err;
  }
  EXPECT_EQ(PrivateFolders(temp), std::vector<std::string>{}) << "the private folder was left behind";
}

// The run's end, step by step: the window was closed and the signal comes
// at the step the parameter names, sent from the run itself so that it
// lands exactly there.
class PlayerSignalAtTheEnd : public testing::TestWithParam<const char*> {};

TEST_P(PlayerSignalAtTheEnd, EndsWithItsStatusAndTakesThePrivateFolder) {
  const std::string step = GetParam();
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  const std::string temp = ReadyForARunHere(run, "frames 2\nclose\n");
  const int status = RunProgramInChild(run, temp, {}, CreateWindowSystem, [&](const char* reached) {
    if (step != reached) return false;
    raise(SIGTERM);
    return true;
  });
  ExpectEndedBySigterm(status, run, temp);
}

// The run's start, on either backend: a signal while the window system is
// made (SDL's start is the slowest step), or at a step of the start-up,
// ends the run as at any other time. SDL must not take SIGINT or SIGTERM
// for a quit of its own (which ended the player with status 0).
struct StartStep {
  const char* platform;
  const char* step;  // "making": inside the making of the window system
};

void PrintTo(const StartStep& at, std::ostream* out) { *out << at.platform << ", " << at.step; }

class PlayerSignalAtTheStart : public testing::TestWithParam<StartStep> {};

TEST_P(PlayerSignalAtTheStart, EndsWithItsStatusAndTakesThePrivateFolder) {
  const StartStep at = GetParam();
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  // Frames for far longer than the test waits.
  const std::string temp = ReadyForARunHere(run, "frames 1000000000\n");
  const std::string making = "making";
  bool raised = false;
  auto makeSystem = [&] {
    if (at.step == making) raised = raise(SIGTERM) == 0;
    return CreateWindowSystem();
  };
  const int status = RunProgramInChild(
      run, temp,
      {std::string("TOLV_PLATFORM=") + at.platform, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"},
      makeSystem, [&](const char* reached) {
        if (raised) return true;
        if (at.step != std::string(reached)) return false;
        raise(SIGTERM);
        return true;
      });
  ExpectEndedBySigterm(status, run, temp);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PlayerSignalAtTheStart, testing::ValuesIn([] {
      std::vector<StartStep> steps;
      for (const char* platform : {"headless", "sdl"})
        for (const char* step : {"making", "window system made", "lock", "skin", "resources"})
          steps.push_back({platform, step});
      return steps;
    }()),
    [](const auto& info) { return std::string(info.param.platform) + "_" + StepName(info.param.step); });

// A second signal while the program is still ending (its exit sequence
// has begun, the sound file is still being written) ends it at once: it
// takes what the exit sequence would have taken, the private folder and
// the sound file's temporary file.
TEST(PlayerSecondSignal, TakesWhatTheFirstWouldHaveTakenAndEndsTheProgram) {
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  const std::string temp = ReadyForARunHere(
      run, "drop \"" + tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod\"\nwait-audio 1\nclose\n");
  const int status = RunProgramInChild(run, temp, {}, CreateWindowSystem, [&](const char* reached) {
    if (std::string(reached) != "exit") return false;
    // Both are there to be taken.
    if (PrivateFolders(temp).size() != 1 || SoundTemporaries(run.dir).size() != 1) std::exit(122);
    raise(SIGTERM);
    raise(SIGTERM);
    // The watch's thread ends the process; the exit sequence does not go on.
    for (int i = 0; i < 600; ++i) usleep(100000);
    std::exit(123);
  });
  const std::string err = rendertest::Slurp(run.Path("stderr.txt"));
  ASSERT_NE(status, -1) << err;
  EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 122 || WEXITSTATUS(status) == 123))
      << "exit status " << WEXITSTATUS(status) << ": " << err;
  // Ended the system's way for the signal, as a shell reports 128 + 15.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status << ": " << err;
  EXPECT_EQ(PrivateFolders(temp), std::vector<std::string>{}) << "the private folder was left behind";
  EXPECT_EQ(SoundTemporaries(run.dir), std::vector<std::string>{})
      << "the sound file's temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Steps, PlayerSignalAtTheEnd,
                         testing::Values("exit", "application gone", "folder gone", "watch ended",
                                         "window system gone"),
                         [](const auto& info) { return StepName(info.param); });

INSTANTIATE_TEST_SUITE_P(
    Signals, PlayerSignals, testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
      return std::string(info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup");
    });

}  // namespace
