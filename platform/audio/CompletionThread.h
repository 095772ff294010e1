#pragma once
// Hands finished buffers to a device's done callback in order, one at a
// time, on a thread of its own: device threads (SDL's callback, a pacing
// clock) only push, so a done callback may take its time or write the
// next buffer without holding the device up.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/audio/WaveDevice.h"
#include "platform/thread/Thread.h"

class CompletionThread {
 public:
  CompletionThread(WaveDoneProc done, void* context) : done_(done), context_(context) {}
  ~CompletionThread() { Stop(); }
  CompletionThread(const CompletionThread&) = delete;
  CompletionThread& operator=(const CompletionThread&) = delete;

  bool Start();
  // Any thread; cheap enough for an audio callback.
  void Push(WaveBuffer* buffer);
  // Returns once every buffer pushed so far was handed over; at once on the
  // completion thread itself.
  void WaitDelivered();
  // Hands over what was pushed, then ends and joins the thread.
  void Stop();
  bool OnThread() const { return thread_.IsCurrent(); }

 private:
  void Run();
  WaveDoneProc done_;
  void* context_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<WaveBuffer*> queue_;
  int64_t pushed_ = 0, delivered_ = 0;
  bool stopping_ = false;
  Thread thread_;
};
