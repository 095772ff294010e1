#pragma once
// A private Xvfb server for one test (a PrivateServer), the programs started
// on it (ended by their own ids when the test ends), and waiting on
// conditions with a time limit instead of fixed sleeps.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "support/PrivateServer.h"
#include "support/WaitUntil.h"
#include "tools/RenderToolRun.h"

namespace x11test {

using rendertest::Quote;

inline bool Have(const char* tool) {
  return system(("command -v " + std::string(tool) + " >/dev/null").c_str()) == 0;
}

// Polls done() every 50 ms until it holds or seconds pass.
inline bool WaitUntil(const std::function<bool()>& done, double seconds) {
  return tolvtest::WaitUntil(done, int(seconds * 1000), 50);
}

// A shell command run in the background in dir, in a process group of its
// own; its standard output and error go to the files named. It ends with
// the test's process however that ends (a crash, a time limit).
class Process {
 public:
  Process() = default;
  Process(const std::string& dir, const std::string& command, const std::string& out = "/dev/null",
          const std::string& err = "/dev/null") {
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setpgid(0, 0);
      // Kept through exec: the command's own program (started with exec)
      // is ended with the test.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      const std::string line = command + " >" + Quote(out) + " 2>" + Quote(err);
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Here too, so that Kill finds the group however soon it comes.
    if (pid_ > 0) setpgid(pid_, pid_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { Kill(); }

  bool Started() const { return pid_ > 0; }
  // The process id while it runs: with `exec` in the command, the
  // program's own.
  pid_t Pid() const { return pid_; }
  // True once it ended; its exit status in *status (-1 for a signal).
  bool Ended(int* status = nullptr) {
    if (pid_ <= 0) {
      if (status) *status = status_;
      return true;
    }
    int s = 0;
    if (waitpid(pid_, &s, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    pid_ = 0;
    if (status) *status = status_;
    return true;
  }
  bool WaitEnd(double seconds, int* status) {
    return WaitUntil([&] { return Ended(status); }, seconds);
  }
  // Ends it (and what its shell started) if it still runs.
  void Kill() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    int s = 0;
    waitpid(pid_, &s, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Xvfb on a display number of its own choosing (-displayfd), 24-bit; its
// complaints go to xvfb.txt in dir. -noreset: by default the server resets
// when its last client leaves, and a client connecting meanwhile (the
// player right after a test's xdotool call) is refused.
class Xvfb {
 public:
  Xvfb(const std::string& dir, int width, int height)
      : dir_(dir),
        server_({"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0",
                 std::to_string(width) + "x" + std::to_string(height) + "x24"},
                3, 60, dir + "/xvfb.txt") {
    if (server_.Up()) display_ = ":" + server_.Line();
  }
  bool Up() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }
  // A command's words with this display set.
  std::string Env() const { return "env DISPLAY=" + display_ + " "; }
  // Runs a command on the display in dir; its status, and its standard
  // output in *out.
  int Run(const std::string& command, std::string* out = nullptr) const {
    const std::string file = dir_ + "/command-out.txt";
    const int s =
        system(("cd " + Quote(dir_) + " && " + Env() + command + " >" + Quote(file) + " 2>&1").c_str());
    if (out) *out = rendertest::Slurp(file);
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  }

 private:
  std::string dir_;
  tolvtest::PrivateServer server_;
  std::string display_;
};

}  // namespace x11test
