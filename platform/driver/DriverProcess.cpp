#include "platform/driver/DriverProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

extern char** environ;

namespace {
// The drivers not yet reaped. Nothing here needs destroying: a library's
// own static destructor reaps at unload, after this file's statics would
// have gone.
constexpr size_t MaxDrivers = 256;
std::mutex gate;
pid_t started[MaxDrivers];
size_t startedCount = 0;

// Reaps the ended ones; the caller holds gate.
void ReapLocked() {
  for (size_t i = 0; i < startedCount;) {
    int status = 0;
    const pid_t r = ::waitpid(started[i], &status, WNOHANG);
    // ECHILD: reaped elsewhere (or SIGCHLD ignored): gone as well.
    if (r == started[i] || (r < 0 && errno == ECHILD))
      started[i] = started[--startedCount];
    else
      ++i;
  }
}
}  // namespace

pid_t StartDriverProgram(const std::string& program, const std::vector<std::string>& argv) {
  struct stat st;
  if (program.empty() || argv.empty() || ::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::access(program.c_str(), X_OK) != 0)
    return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::lock_guard<std::mutex> hold(gate);
  ReapLocked();
  if (startedCount == MaxDrivers) return -1;  // a driver per song, never this many

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return -1;
  started[startedCount++] = pid;
  return pid;
}

bool DriverProgramRunning(pid_t pid) {
  std::lock_guard<std::mutex> hold(gate);
  ReapLocked();
  for (size_t i = 0; i < startedCount; ++i)
    if (started[i] == pid) return true;
  return false;
}

int ReapDriverPrograms() {
  std::lock_guard<std::mutex> hold(gate);
  ReapLocked();
  return int(startedCount);
}
