/*
 * Runs a server as a child in a process group of its own and waits for the one line it writes on a
 * pipe. The constructor forks; the child points its standard descriptors and readyFd at their
 * targets and execs argv, while the parent reads the line through ReadLine until the deadline.
 * When no line comes, the parent reaps the child if it already ended or else calls Stop. Stop
 * sends SIGTERM to the whole group and falls back to SIGKILL when WaitUntil reports the child
 * still unreaped.
 */
#include "support/PrivateServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/WaitUntil.h"

namespace tolvtest {

namespace {

// Reads one line from fd until deadline; false at the end of the stream (the
// server ended or closed it) or when time runs out.
bool ReadLine(int fd, std::chrono::steady_clock::time_point deadline, std::string& line) {
  // One byte is read at a time, so nothing past the newline is taken from the pipe. The poll time
  // is worked out again each round from what is left: with 29.5 s to go, poll waits 29500 ms.
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, int(left.count()));
    // An interrupted poll starts over with the time that is left; a poll error or a timeout (0)
    // ends with false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    char c = 0;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 is the end of the stream: the child closed its end or exited.
    if (got != 1) return false;
    if (c == '\n') return true;
    line += c;
  }
}

}  // namespace

PrivateServer::PrivateServer(const std::vector<std::string>& argv, int readyFd, double seconds,
                             const std::string& errFile) {
  const std::string name = argv.empty() ? std::string() : argv[0];
  int ready[2];
  // With no argv there is nothing to run, and name is empty in the message.
  if (argv.empty() || pipe2(ready, O_CLOEXEC) != 0) {
    why_ = "cannot start " + name;
    return;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // seconds becomes milliseconds, so 2.5 gives a deadline 2500 ms from now.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    // The death signal is set before the parent check below. A parent that died before prctl took
    // effect leaves a different parent id, and the child then quits.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // Out of the way of the descriptors set below.
    const int line = fcntl(ready[1], F_DUPFD, 10);
    const int null = open("/dev/null", O_RDWR);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 127 is what the parent reports as "could not be run". A failed errFile is not
    // fatal here; standard error then goes to the null device.
    if (line < 0 || null < 0) _exit(127);
    dup2(null, 0), dup2(null, 1);
    dup2(err >= 0 ? err : null, 2);
    // dup2 leaves close-on-exec off on readyFd; the rest close at exec.
    if (dup2(line, readyFd) < 0) _exit(127);
    // Extra copies are closed unless they are readyFd itself or already one of the standard
    // descriptors 0 to 2.
    if (line != readyFd) close(line);
    if (null > 2 && null != readyFd) close(null);
    if (err > 2 && err != readyFd) close(err);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent drops its write end so that a child that dies makes ReadLine see the end of the
  // stream at once instead of waiting out the deadline.
  close(ready[1]);
  if (pid_ < 0) {
    close(ready[0]);
    why_ = "cannot start " + name;
    return;
  }
  // Here too, so that Stop finds the group however soon it comes.
  setpgid(pid_, pid_);
  std::string line;
  const bool got = ReadLine(ready[0], deadline, line);
  close(ready[0]);
  // An empty line counts as not ready, because Up is defined by line_ being non-empty.
  if (got && !line.empty()) {
    line_ = line;
    return;
  }
  int status = 0;
  // With WNOHANG this only reaps a child that has already ended; pid_ then becomes -1, so the Stop
  // below does nothing more than clear line_.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    why_ = name + (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? " could not be run"
                                                                   : " ended before it was ready");
  } else {
    why_ = name + " was not ready in time";
  }
  Stop();
}

void PrivateServer::Stop() {
  // line_ is cleared first, so Up is false after Stop even when no process is left to end.
  line_.clear();
  if (pid_ <= 0) return;
  // A negative pid signals the whole group, including processes the server started.
  kill(-pid_, SIGTERM);
  int status = 0;
  // If WaitUntil does not report the child reaped, the group is killed and the blocking waitpid
  // collects it.
  if (!WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10000, 10)) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

}  // namespace tolvtest
