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
// The drivers not yet reaped. Never destroyed: a library's own static
// destructor reaps at unload, after this file's statics may be gone.
struct Started {
  std::mutex gate;
  std::vector<pid_t> pids;
};
Started& Drivers() {
  static Started* drivers = new Started;
  return *drivers;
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

  Started& drivers = Drivers();
  std::lock_guard<std::mutex> hold(drivers.gate);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return -1;
  drivers.pids.push_back(pid);
  return pid;
}

bool DriverProgramRunning(pid_t pid) {
  Started& drivers = Drivers();
  std::lock_guard<std::mutex> hold(drivers.gate);
  std::vector<pid_t>& pids = drivers.pids;
  for (size_t i = 0; i < pids.size(); ++i) {
    if (pids[i] != pid) continue;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    pids[i] = pids.back();
    pids.pop_back();
    return false;
  }
  return false;
}

int ReapDriverPrograms() {
  Started& drivers = Drivers();
  std::lock_guard<std::mutex> hold(drivers.gate);
  std::vector<pid_t>& pids = drivers.pids;
  for (size_t i = 0; i < pids.size();) {
    int status = 0;
    const pid_t r = ::waitpid(pids[i], &status, WNOHANG);
    // ECHILD: reaped elsewhere (or SIGCHLD ignored): gone as well.
    if (r == pids[i] || (r < 0 && errno == ECHILD)) {
      pids[i] = pids.back();
      pids.pop_back();
    } else {
      ++i;
    }
  }
  return int(pids.size());
}
