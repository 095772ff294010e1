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
// At the end of the run (Finish) the handlers stay: from then on a signal
// ends the process at once with status 128 + its number, the handler's own
// _exit, so that no moment is left in which the system's default action
// could end it with something left behind or another status.
//
// A signal that was ignored when the watch began (nohup, a background job
// of a shell) stays ignored.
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
  // The run is over and what onStop removes is gone: every signal that
  // came before has had its call, the thread is joined, and a signal from
  // now on to the end of the process ends it with 128 + its number. The
  // handlers are never put back (Stop does nothing after Finish).
  void Finish();
  // The first signal that came, 0 while none did. After Finish, a signal
  // that comes later ends the process itself: Received() then decides the
  // status for good.
  int Received() const;

 private:
  void Run();
  // Wakes the thread to end once it has read what came before, joins it
  // and closes the pipe's read end.
  void EndThread();
  StopFn onStop_;
  int pipe_[2] = {-1, -1};
  Thread thread_;
  bool watching_ = false;
};
