/*
 * Runs a done callback on its own thread for each pushed buffer, in push order. Push counts
 * buffers, Run counts deliveries, and WaitDelivered compares the two under one mutex.
 */
#include "platform/audio/CompletionThread.h"

bool CompletionThread::Start() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Cleared so the object can start again after a Stop.
    stopping_ = false;
  }
  return thread_.Start([this] { Run(); }, Thread::MinStack);
}

void CompletionThread::Push(WaveBuffer* buffer) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.push_back(buffer);
  ++pushed_;
  wake_.notify_all();
}

void CompletionThread::WaitDelivered() {
  if (OnThread()) return;
  std::unique_lock<std::mutex> hold(lock_);
  if (!thread_.Started()) return;
  // Snapshot of pushed_, so buffers pushed while waiting do not lengthen the wait.
  const int64_t target = pushed_;
  wake_.wait(hold, [&] { return delivered_ >= target; });
}

void CompletionThread::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!thread_.Started()) return;
    stopping_ = true;
    wake_.notify_all();
  }
  thread_.Join();
}

void CompletionThread::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [&] { return !queue_.empty() || stopping_; });
    // The queue is empty here only when stopping, so everything pushed is delivered before the
    // thread ends.
    if (queue_.empty()) return;
    WaveBuffer* buffer = queue_.front();
    queue_.pop_front();
    // Unlocked during the callback, so Push from other threads never waits on it.
    hold.unlock();
    done_(context_, buffer);
    hold.lock();
    ++delivered_;
    wake_.notify_all();
  }
}
