#include "support/PrivateSessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace tolvtest {

PrivateSessionBus::PrivateSessionBus() {
  if (system("command -v dbus-daemon >/dev/null") != 0) {
    why_ = "dbus-daemon is not installed (package dbus-daemon)";
    return;
  }
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    why_ = "no pipe";
    return;
  }
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Ended with the test, also when the test is killed or crashes (kept
    // through exec).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(out[1], 1);
    // Its complaints about limits a test cannot raise are noise.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 2);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--print-address", "--nofork",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    why_ = "cannot start dbus-daemon";
    return;
  }
  // The daemon prints its address once it listens.
  std::string line;
  char c = 0;
  pollfd p{out[0], POLLIN, 0};
  while (poll(&p, 1, 30000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (c != '\n' || line.empty()) {
    why_ = "dbus-daemon printed no address";
    return;
  }
  address_ = line;
}

PrivateSessionBus::~PrivateSessionBus() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace tolvtest
