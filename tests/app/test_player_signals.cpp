// The player ended by SIGTERM, SIGINT or SIGHUP, as a desktop session or a
// terminal ends it: it goes through its exit sequence and its private
// temporary folder (with what was extracted into it) goes too; the status
// says which signal ended it. So it is when the signal comes at any step of
// the run's end, the exit sequence and the end of the process included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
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

// The run's end, step by step: the window was closed and the signal comes
// at the step the parameter names, sent from the run itself so that it
// lands exactly there.
class PlayerSignalAtTheEnd : public testing::TestWithParam<const char*> {};

TEST_P(PlayerSignalAtTheEnd, EndsWithItsStatusAndTakesThePrivateFolder) {
  const std::string step = GetParam();
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  // The built-in widgets alone: the run in this program loads no plug-in.
  run.Write("startup.skin", apptest::StillSkin);
  run.Write("script.txt", "frames 2\nclose\n");
  const std::string temp = run.Path("tmp");
  fs::create_directories(temp);
  // The test's process has no other thread to carry into the child.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int err = open(run.Path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0 || chdir(run.work.c_str()) != 0) _exit(120);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
    const std::vector<std::string> env = PlayerEnvironment(run, temp);
    if (clearenv() != 0) _exit(120);
    for (const std::string& v : env) {
      const size_t eq = v.find('=');
      if (eq == 0 || eq == std::string::npos) continue;
      if (setenv(v.substr(0, eq).c_str(), v.c_str() + eq + 1, 1) != 0) _exit(120);
    }
    bool sent = false;
    const int status =
        RunPlayerProgram(CreateWindowSystem(), DefaultPlatformBackends(), [&](const char* reached) {
          if (!sent && step == reached) {
            sent = true;
            raise(SIGTERM);
          }
        });
    // As main returns: the process ends through exit.
    std::exit(sent ? status : 121);
  }
  const int status = WaitForEnd(pid, 60000);
  const std::string err = rendertest::Slurp(run.Path("stderr.txt"));
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status << ": " << err;
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << err;
  }
  EXPECT_EQ(PrivateFolders(temp), std::vector<std::string>{}) << "the private folder was left behind";
}

INSTANTIATE_TEST_SUITE_P(Steps, PlayerSignalAtTheEnd,
                         testing::Values("exit", "application gone", "folder gone", "watch ended",
                                         "window system gone"),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             if (*c != ' ') name += *c;
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(
    Signals, PlayerSignals, testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
      return std::string(info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup");
    });

}  // namespace
