#pragma once
// A server of the test's own (Xvfb, dbus-daemon): started in a process group
// of its own, ready once it has written one line (the display number for
// Xvfb -displayfd, the address for dbus-daemon --print-address) within a time
// limit, and ended with its group when the object goes. It also ends when the
// test's process ends however that ends (a crash, a time limit): the death
// signal is kept through exec.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tolvtest {

class PrivateServer {
 public:
  // Runs argv (argv[0] looked up on PATH) with its file descriptor readyFd
  // on a pipe that the server writes its line to (1 for its standard output);
  // its standard error goes to errFile. Waits at most seconds for the line.
  PrivateServer(const std::vector<std::string>& argv, int readyFd, double seconds,
                const std::string& errFile = "/dev/null");
  ~PrivateServer() { Stop(); }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  // True once the line came (and the server still runs until Stop).
  bool Up() const { return !line_.empty(); }
  // The line without its line end; empty when the server is not up.
  const std::string& Line() const { return line_; }
  // Why it is not up.
  const std::string& Why() const { return why_; }
  // Ends the group (SIGTERM, then SIGKILL when it lingers) and reaps it.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string line_;
  std::string why_;
};

}  // namespace tolvtest
