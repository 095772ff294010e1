/*
 * Provides an audio backend with no sound device. Outputs pace their buffers against a steady
 * clock, either in real time or as fast as possible, and can copy what they play into a WAVE file.
 * Inputs fill one buffer from a WAVE file each time an output block plays. HeadlessAudioSystem
 * holds the refusal text, the last output stats and the registered inputs, and routes each played
 * output block to every input through OutputBlockDone.
 */
#include "platform/audio/HeadlessAudioSystem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/audio/CompletionThread.h"
#include "platform/audio/WavFile.h"
#include "platform/thread/Thread.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
// Frames per second; a frame is four bytes, since only 16-bit stereo formats are opened.
constexpr int64_t kRate = 44100;

// An unset variable reads as an empty string.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// One output: a single thread paces the buffers and calls their done
// callbacks, so completions come in order on one thread.
class HeadlessWaveOut final : public IWaveOut {
 public:
  HeadlessWaveOut(HeadlessAudioSystem& system, bool realtime, WaveDoneProc done, void* context)
      : system_(system), realtime_(realtime), done_(done), context_(context) {}
  ~HeadlessWaveOut() override { Close(); }

  // An empty outPath means no WAVE copy is written.
  bool Open(const std::string& outPath) {
    if (!outPath.empty()) {
      if (!sink_.Open(outPath)) {
        system_.SetRefusal("cannot write " + sink_.Error());
        return false;
      }
    }
    runStart_ = SteadyClock::now();
    // Close does nothing unless the pacing thread started.
    opened_ = thread_.Start([this] { Run(); }, Thread::MinStack);
    return opened_;
  }

  bool Write(WaveBuffer* buffer) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (closed_ || !buffer) return false;
    // Whole frames only; for example, 4096 bytes give 1024 frames.
    const int64_t frames = buffer->bytes / 4;
    if (sink_.IsOpen()) sink_.Append(buffer->data, buffer->bytes);
    // Buffers play back to back, but after a gap the next one starts now; for example, with
    // lastEnd_ 1000 and now 1500, a 1024-frame buffer ends at 2524.
    const int64_t start = std::max(lastEnd_, NowFrames());
    lastEnd_ = start + frames;
    queue_.push_back(Item{buffer, frames, lastEnd_});
    queuedFrames_ += frames;
    stats_.framesWritten += frames;
    wake_.notify_all();
    return true;
  }

  void Pause() override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!running_) return;
    // Freezes the clock at the current frame.
    baseFrames_ = NowFrames();
    running_ = false;
    wake_.notify_all();
  }

  void Restart() override {
    std::lock_guard<std::mutex> hold(lock_);
    if (running_) return;
    // Restarts wall time, so NowFrames continues from baseFrames_.
    runStart_ = SteadyClock::now();
    running_ = true;
    wake_.notify_all();
  }

  void Reset() override {
    std::unique_lock<std::mutex> hold(lock_);
    FlushQueue();
    // On the pacing thread the wait would never end, so the call returns at once.
    if (thread_.IsCurrent()) return;
    const int64_t target = handed_;
    // Waits until every buffer flushed or handed so far has been passed to the done callback.
    wake_.wait(hold, [&] { return delivered_ >= target; });
  }

  void Close() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (closed_ || !opened_) return;
      closed_ = true;
      // Flushed buffers are still delivered, because Run empties flushed_ before it checks
      // stopping_.
      FlushQueue();
      stopping_ = true;
      wake_.notify_all();
    }
    thread_.Join();
    // The file is finished only after the join, once no more blocks can be delivered.
    if (sink_.IsOpen() && !sink_.Finish()) {
      fprintf(stderr, "audio: the WAVE file could not be written (%s)\n", sink_.Error().c_str());
      std::lock_guard<std::mutex> hold(lock_);
      stats_.failed = true;
    }
    fprintf(stderr, "audio: frames=%lld underruns=%d min_lead_ms=%d\n", (long long)stats_.framesWritten,
            stats_.underruns, stats_.minLeadMs);
    system_.SetLastStats(stats_);
  }

  void EndStream() override {
    std::lock_guard<std::mutex> hold(lock_);
    // From now on, an emptying queue counts as neither an underrun nor a lead.
    ending_ = true;
  }

  WaveOutStats Stats() const override {
    std::lock_guard<std::mutex> hold(lock_);
    return stats_;
  }

 private:
  struct Item {
    WaveBuffer* buffer;
    int64_t frames;
    int64_t end;  // device frame at which its last frame has played
  };

  // Frames on the device clock, which runs only while the output runs.
  int64_t NowFrames() const {
    if (!running_) return baseFrames_;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - runStart_).count();
    // For example, half a second of running gives 22050 frames.
    return baseFrames_ + ns * kRate / 1000000000;
  }
  SteadyClock::time_point WallTimeOf(int64_t frame) const {
    // Inverse of NowFrames, used to sleep until a buffer's end frame.
    return runStart_ + std::chrono::nanoseconds((frame - baseFrames_) * 1000000000 / kRate);
  }

  // Every queued buffer is handed back now (the caller holds lock_).
  void FlushQueue() {
    for (const Item& item : queue_) flushed_.push_back(item.buffer);
    handed_ += int64_t(queue_.size());
    queue_.clear();
    queuedFrames_ = 0;
    // The next Write then starts at the present frame.
    lastEnd_ = NowFrames();
    wake_.notify_all();
  }

  // The lock is dropped during the callbacks, so a done callback may call Write, which takes
  // lock_.
  void Deliver(std::unique_lock<std::mutex>& hold, WaveBuffer* buffer, bool played) {
    hold.unlock();
    // Only played blocks drive the inputs; flushed ones do not.
    if (played) system_.OutputBlockDone();
    done_(context_, buffer);
    hold.lock();
    ++delivered_;
    wake_.notify_all();
  }

  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      // Flushed buffers go first, so a stop still hands back everything.
      if (!flushed_.empty()) {
        WaveBuffer* buffer = flushed_.front();
        flushed_.pop_front();
        Deliver(hold, buffer, false);
        continue;
      }
      if (stopping_) return;
      if (running_ && !queue_.empty()) {
        const Item front = queue_.front();
        // In real time the thread sleeps until the buffer has played, and the loop re-checks
        // because Pause or a flush may wake it early. Otherwise buffers are delivered at once.
        if (realtime_ && NowFrames() < front.end) {
          wake_.wait_until(hold, WallTimeOf(front.end));
          continue;
        }
        queue_.pop_front();
        queuedFrames_ -= front.frames;
        // After EndStream the queue runs down to the sound's end.
        const int32_t lead = int32_t(queuedFrames_ * 1000 / kRate);
        if (!ending_ && (stats_.minLeadMs < 0 || lead < stats_.minLeadMs)) stats_.minLeadMs = lead;
        if (!ending_ && realtime_ && queue_.empty()) ++stats_.underruns;
        ++handed_;
        Deliver(hold, front.buffer, true);
        continue;
      }
      // Woken by Write, Restart, a flush or a stop.
      wake_.wait(hold);
    }
  }

  HeadlessAudioSystem& system_;
  const bool realtime_;
  WaveDoneProc done_;
  void* context_;
  WavSink sink_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  std::deque<WaveBuffer*> flushed_;
  int64_t queuedFrames_ = 0, lastEnd_ = 0, baseFrames_ = 0;
  SteadyClock::time_point runStart_;
  bool opened_ = false, running_ = true, closed_ = false, stopping_ = false, ending_ = false;
  int64_t handed_ = 0, delivered_ = 0;
  WaveOutStats stats_;
  Thread thread_;
};

}  // namespace

// One input: filled when an output buffer completes, handed back through a
// completion thread of its own.
class HeadlessWaveIn final : public IWaveIn {
 public:
  // Inputs fill their buffers from a WAVE file and hand them back through their own completion
  // thread.
  HeadlessWaveIn(HeadlessAudioSystem& system, WaveDoneProc done, void* context)
      : system_(system), completions_(done, context) {}
  ~HeadlessWaveIn() override { Close(); }

  bool Open(const std::string& inPath) {
    if (!inPath.empty() && !source_.Open(inPath)) {
      fprintf(stderr, "audio: cannot read %s\n", inPath.c_str());
      return false;
    }
    if (!completions_.Start()) return false;
    // Registered so that OutputBlockDone reaches it.
    system_.AddInput(this);
    return true;
  }

  bool AddBuffer(WaveBuffer* buffer) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (closed_ || !buffer) return false;
    buffer->recorded = 0;
    queue_.push_back(buffer);
    return true;
  }
  void Start() override {
    std::lock_guard<std::mutex> hold(lock_);
    started_ = true;
  }
  void Stop() override {
    std::lock_guard<std::mutex> hold(lock_);
    started_ = false;
  }
  void Reset() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      started_ = false;
      // Pending buffers go back unfilled, with recorded set to 0.
      for (WaveBuffer* b : queue_) completions_.Push(b);
      queue_.clear();
    }
    completions_.WaitDelivered();
  }
  void Close() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (closed_) return;
      closed_ = true;
    }
    // Removed first: RemoveInput takes the system lock that OutputBlockDone holds while calling
    // in, so no fill can follow.
    system_.RemoveInput(this);
    Reset();
    completions_.Stop();
  }

  // One output block has played: the next buffer is filled.
  void OnOutputBlock() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!started_ || queue_.empty()) return;
    WaveBuffer* buffer = queue_.front();
    queue_.pop_front();
    // Rounded down to whole frames; for example, 1027 bytes are read as 1024.
    source_.Read(buffer->data, buffer->bytes & ~3u);
    buffer->recorded = buffer->bytes & ~3u;
    completions_.Push(buffer);
  }

 private:
  HeadlessAudioSystem& system_;
  CompletionThread completions_;
  WavSource source_;
  std::mutex lock_;
  std::deque<WaveBuffer*> queue_;
  bool started_ = false, closed_ = false;
};

// A set config_ overrides the environment; otherwise the environment is read on each call, and any
// pace value other than "realtime" runs as fast as possible.
HeadlessAudioConfig HeadlessAudioSystem::Config() const {
  if (config_) return *config_;
  HeadlessAudioConfig c;
  c.outPath = Env("TOLV_AUDIO_OUT");
  c.realtime = Env("TOLV_AUDIO_PACE") == "realtime";
  c.inPath = Env("TOLV_AUDIO_IN");
  return c;
}

std::unique_ptr<IWaveOut> HeadlessAudioSystem::OpenOut(int32_t device, const WaveFormat& format,
                                                       WaveDoneProc done, void* context) {
  // Cleared so that OpenOutError reports only this attempt; argument refusals leave it empty.
  SetRefusal("");
  // Device numbers below -1 are refused; any other number is otherwise ignored.
  if (device < -1 || !IsStereo16(format) || !done) return nullptr;
  const HeadlessAudioConfig c = Config();
  auto out = std::make_unique<HeadlessWaveOut>(*this, c.realtime, done, context);
  if (!out->Open(c.outPath)) return nullptr;
  return out;
}

std::unique_ptr<IWaveIn> HeadlessAudioSystem::OpenIn(int32_t device, const WaveFormat& format,
                                                     WaveDoneProc done, void* context) {
  if (device < -1 || !IsStereo16(format) || !done) return nullptr;
  auto in = std::make_unique<HeadlessWaveIn>(*this, done, context);
  if (!in->Open(Config().inPath)) return nullptr;
  return in;
}

void HeadlessAudioSystem::SetRefusal(const std::string& why) {
  std::lock_guard<std::mutex> hold(lock_);
  refusal_ = why;
}

std::string HeadlessAudioSystem::OpenOutError() const {
  std::lock_guard<std::mutex> hold(lock_);
  return refusal_;
}

WaveOutStats HeadlessAudioSystem::LastStats() const {
  std::lock_guard<std::mutex> hold(lock_);
  return last_;
}

void HeadlessAudioSystem::SetLastStats(const WaveOutStats& stats) {
  std::lock_guard<std::mutex> hold(lock_);
  last_ = stats;
}

// Runs on an output's pacing thread without that output's lock; the lock order is the system lock,
// then each input's lock.
void HeadlessAudioSystem::OutputBlockDone() {
  std::lock_guard<std::mutex> hold(lock_);
  for (HeadlessWaveIn* in : inputs_) in->OnOutputBlock();
}

void HeadlessAudioSystem::AddInput(HeadlessWaveIn* input) {
  std::lock_guard<std::mutex> hold(lock_);
  inputs_.push_back(input);
}

void HeadlessAudioSystem::RemoveInput(HeadlessWaveIn* input) {
  std::lock_guard<std::mutex> hold(lock_);
  inputs_.erase(std::remove(inputs_.begin(), inputs_.end(), input), inputs_.end());
}

IAudioSystem& HeadlessAudioBackend() {
  static HeadlessAudioSystem system;
  return system;
}
