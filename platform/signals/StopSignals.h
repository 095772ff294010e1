#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to end the program its normal
// way, so that its exit sequence runs (the output closes, the private
// temporary folder goes). The handler does only what a handler may: it
// writes the signal's number to a pipe. A thread of its own reads the pipe
// and calls the program back there, never inside the handler.
//
// The first signal calls onStop (count 1): the program asks its main loop
// to end. Another signal while the program is still ending calls it again
// (count 2, 3, ...) and then ends the process the system's way for that
// signal: a program stuck on its way out can still be stopped, after the
// callback has removed what must not be left behind.
//
// A signal that was ignored when the watch began (nohup, a background job
// of a shell) stays ignored.
#include <atomic>
#include <functional>

#include "platform/thread/Thread.h"

class CStopSignals {
 public:
  using StopFn = std::function<void(int signal, int count)>;

  CStopSignals() = default;
  // Stop().
  ~CStopSignals();
  CStopSignals(const CStopSignals&) = delete;
  CStopSignals& operator=(const CStopSignals&) = delete;

  // Installs the handlers and starts the thread; false when the pipe or the
  // thread cannot be made (nothing is installed then). One watch at a time
  // per process.
  bool Watch(StopFn onStop);
  // Puts the handlers back as they were and joins the thread.
  void Stop();
  // The first signal that came, 0 while none did.
  int Received() const { return received_.load(); }

 private:
  void Run();
  StopFn onStop_;
  int pipe_[2] = {-1, -1};
  Thread thread_;
  std::atomic<int> received_{0};
  bool watching_ = false;
};
