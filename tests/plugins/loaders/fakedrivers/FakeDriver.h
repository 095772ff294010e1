#pragma once
// What the two test drivers share: the log file that TOLV_FAKE_DRIVER_LOG
// names (one line per event, appended whole), their time limit and the
// close handshake of their window.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/driver/DriverWindowHost.h"

namespace fake {

inline void Log(const std::string& text) {
  const char* path = std::getenv("TOLV_FAKE_DRIVER_LOG");
  if (path == nullptr || *path == 0) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string line = text + "\n";
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

// The process id, the arguments, and what the driver was started with:
// its standard input, the descriptors open beyond the standard three,
// whether it leads a session of its own, and how many signals arrive
// blocked or ignored.
inline void LogStart(int argc, char** argv) {
  std::string fds;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) {
      const int fd = std::atoi(e->d_name);
      if (e->d_name[0] != '.' && fd > 2 && fd != ::dirfd(d)) fds += " " + std::to_string(fd);
    }
    ::closedir(d);
  }
  char in[256] = "";
  (void)!::readlink("/proc/self/fd/0", in, sizeof in - 1);
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  int blocked = 0, ignored = 0;
  for (int s = 1; s < 32; ++s) {
    struct sigaction action;
    blocked += sigismember(&mask, s) == 1;
    ignored += sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
  }
  Log("start " + std::to_string(::getpid()));
  for (int i = 0; i < argc; ++i) Log("argv " + std::to_string(i) + " " + argv[i]);
  Log(std::string("stdin ") + in);
  Log("fds" + fds);
  Log("session " + std::to_string(::getsid(0) == ::getpid()));
  Log("signals " + std::to_string(blocked) + " " + std::to_string(ignored));
}

// Milliseconds the driver runs at most: TOLV_FAKE_DRIVER_LIMIT_MS, else 30 s.
inline int LimitMs(int fallback = 30000) {
  const char* v = std::getenv("TOLV_FAKE_DRIVER_LIMIT_MS");
  return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

using Clock = std::chrono::steady_clock;

// Serves the window for up to waitMs: true once "close" came (answered
// "ok" after slowOkMs).
inline bool ServeWindow(DriverWindowHost& window, int waitMs, int slowOkMs) {
  std::string line;
  if (!window.NextLine(waitMs, line)) return false;
  if (line != "close") {
    Log("line " + line);
    window.Answer("?");
    return false;
  }
  Log("close");
  if (slowOkMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slowOkMs));
  window.Answer("ok");
  return true;
}

}  // namespace fake
