/*
 * Records audio device use for tests and decides when buffers come back. OpenOut and OpenIn fill
 * the single Device slot of each direction. The Out and In objects they return log into the shared
 * calls_ and push buffers onto their slot's queue. Buffers complete only through Complete, which
 * CompleteOut, CompleteIn, Reset and Close call on the caller's thread. It holds lock_ only to pop
 * each buffer and calls the done procedure unlocked. Close drains the queue and then clears the
 * slot, freeing it for the next open.
 */
#include "support/platform/FakeAudioSystem.h"

#include <climits>
#include <cstring>

class FakeAudioSystem::Out final : public IWaveOut {
 public:
  explicit Out(FakeAudioSystem& s) : s_(s) {}
  ~Out() override { Close(); }
  bool Write(WaveBuffer* b) override {
    std::lock_guard<std::mutex> hold(s_.lock_);
    if (closed_ || !b) return false;
    s_.calls_.push_back("out.write " + std::to_string(b->user));
    // The bytes are copied at write time, so later changes to the buffer do not show in Writes.
    s_.writes_.push_back(Written{b->user, std::vector<uint8_t>(b->data, b->data + b->bytes)});
    s_.out_.queue.push_back(b);
    // Frames count four bytes each: a 4096-byte buffer adds 1024 frames.
    stats_.framesWritten += b->bytes / 4;
    return true;
  }
  void Pause() override { s_.Set(s_.out_, closed_, "out.pause", false); }
  void Restart() override { s_.Set(s_.out_, closed_, "out.restart", true); }
  void Reset() override {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> hold(s_.lock_);
      s_.calls_.push_back("out.reset");
      // The hook is copied under the lock and run after the lock is released, so the hook may
      // itself call methods that lock.
      hook = s_.onOutReset_;
    }
    if (hook) hook();
    // Reset leaves running unchanged; the drain ignores it, so even a paused output hands back its
    // buffers here.
    Drain();
  }
  void Close() override { s_.Close(s_.out_, closed_, "out.close"); }
  void EndStream() override {
    std::lock_guard<std::mutex> hold(s_.lock_);
    if (!closed_) s_.calls_.push_back("out.end");
  }
  WaveOutStats Stats() const override {
    std::lock_guard<std::mutex> hold(s_.lock_);
    return stats_;
  }

 private:
  // Every queued buffer comes back, in order, on this thread.
  void Drain() {
    // ready reads closed_ under lock_ inside Complete, so the drain stops if the device is closed
    // meanwhile.
    s_.Complete(s_.out_, INT_MAX, [this] { return !closed_; });
  }
  FakeAudioSystem& s_;
  bool closed_ = false;
  WaveOutStats stats_;
};

class FakeAudioSystem::In final : public IWaveIn {
 public:
  explicit In(FakeAudioSystem& s) : s_(s) {}
  ~In() override { Close(); }
  bool AddBuffer(WaveBuffer* b) override {
    std::lock_guard<std::mutex> hold(s_.lock_);
    if (closed_ || !b) return false;
    s_.calls_.push_back("in.add " + std::to_string(b->user));
    // recorded is zeroed on add, so a buffer that has not completed reads as empty.
    b->recorded = 0;
    s_.in_.queue.push_back(b);
    return true;
  }
  void Start() override { s_.Set(s_.in_, closed_, "in.start", true); }
  void Stop() override { s_.Set(s_.in_, closed_, "in.stop", false); }
  void Reset() override {
    {
      std::lock_guard<std::mutex> hold(s_.lock_);
      if (closed_) return;
      s_.calls_.push_back("in.reset");
      // Unlike the output's Reset, the input's Reset also stops it, and a closed input logs
      // nothing.
      s_.in_.running = false;
    }
    Drain();
  }
  void Close() override { s_.Close(s_.in_, closed_, "in.close"); }

 private:
  void Drain() {
    s_.Complete(s_.in_, INT_MAX, [this] { return !closed_; });
  }
  FakeAudioSystem& s_;
  bool closed_ = false;
};

std::unique_ptr<IWaveOut> FakeAudioSystem::OpenOut(int32_t device, const WaveFormat& format,
                                                   WaveDoneProc done, void* context) {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.push_back("out.open " + std::to_string(device));
  // The format is kept even when the open then fails.
  format_ = format;
  outError_.clear();
  // A forced failure is counted down before the other checks, and only it sets outError_; refusing
  // an already open slot or a missing done procedure leaves the error empty.
  if (failOut_ > 0) {
    --failOut_;
    outError_ = "fake output device " + std::to_string(device) + " refuses";
    return nullptr;
  }
  if (out_.open || !done) return nullptr;
  // The output opens running, with no Restart needed, while the input below opens stopped.
  out_ = Device{true, true, done, context, {}};
  return std::make_unique<Out>(*this);
}

std::string FakeAudioSystem::OpenOutError() const {
  std::lock_guard<std::mutex> hold(lock_);
  return outError_;
}

std::unique_ptr<IWaveIn> FakeAudioSystem::OpenIn(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                                 void* context) {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.push_back("in.open " + std::to_string(device));
  if (failIn_ > 0) {
    --failIn_;
    return nullptr;
  }
  if (in_.open || !done) return nullptr;
  in_ = Device{true, false, done, context, {}};
  return std::make_unique<In>(*this);
}

void FakeAudioSystem::Set(Device& device, const bool& closed, const char* call, bool running) {
  std::lock_guard<std::mutex> hold(lock_);
  // closed is read under lock_, as Complete's ready checks read it.
  if (closed) return;
  calls_.push_back(call);
  device.running = running;
}

void FakeAudioSystem::Close(Device& device, bool& closed, const char* call) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (closed) return;
    calls_.push_back(call);
  }
  // Completion runs without the lock. The slot is cleared only after every queued buffer has come
  // back, so done procedures still see the device open.
  Complete(device, INT_MAX, [&closed] { return !closed; });
  std::lock_guard<std::mutex> hold(lock_);
  closed = true;
  // Clearing the slot lets OpenOut or OpenIn succeed again.
  device = Device{};
}

int FakeAudioSystem::Complete(Device& device, int n, const std::function<bool()>& ready,
                              const std::function<void(WaveBuffer*)>& fill) {
  int completed = 0;
  while (completed < n) {
    WaveBuffer* b;
    WaveDoneProc done;
    void* context;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // ready is checked under lock_ together with the pop, so the state it reads matches the
      // buffer taken.
      if (!ready() || device.queue.empty()) break;
      b = device.queue.front();
      device.queue.pop_front();
      done = device.done;
      context = device.context;
    }
    if (fill) fill(b);
    // done runs outside the lock; a buffer queued from inside done joins the queue and may be
    // completed by this same call, up to n.
    done(context, b);
    ++completed;
  }
  return completed;
}

int FakeAudioSystem::CompleteOut(int n) {
  // A paused or closed output completes nothing and returns 0.
  return Complete(out_, n, [this] { return out_.open && out_.running; });
}

int FakeAudioSystem::CompleteIn(int n, const std::function<void(uint8_t*, size_t)>& fill) {
  return Complete(
      in_, n, [this] { return in_.open && in_.running; },
      [&fill](WaveBuffer* b) {
        fill(b->data, b->bytes);
        // Every completed input buffer is reported full: recorded equals bytes.
        b->recorded = b->bytes;
      });
}

std::vector<std::string> FakeAudioSystem::Calls() const {
  std::lock_guard<std::mutex> hold(lock_);
  return calls_;
}

void FakeAudioSystem::ClearLog() {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.clear();
  writes_.clear();
}

int FakeAudioSystem::Count(const std::string& call) const {
  std::lock_guard<std::mutex> hold(lock_);
  int n = 0;
  for (const std::string& c : calls_)
    if (c == call || c.compare(0, call.size() + 1, call + " ") == 0) ++n;
  return n;
}

std::vector<FakeAudioSystem::Written> FakeAudioSystem::Writes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return writes_;
}

std::vector<int16_t> FakeAudioSystem::Samples() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<int16_t> all;
  for (const Written& w : writes_) {
    const size_t at = all.size();
    // An odd trailing byte of a write is dropped: a 5-byte write adds two samples.
    all.resize(at + w.bytes.size() / 2);
    std::memcpy(all.data() + at, w.bytes.data(), w.bytes.size() / 2 * 2);
  }
  return all;
}

size_t FakeAudioSystem::QueuedOut() const {
  std::lock_guard<std::mutex> hold(lock_);
  return out_.queue.size();
}

size_t FakeAudioSystem::QueuedIn() const {
  std::lock_guard<std::mutex> hold(lock_);
  return in_.queue.size();
}

bool FakeAudioSystem::OutOpen() const {
  std::lock_guard<std::mutex> hold(lock_);
  return out_.open;
}

bool FakeAudioSystem::OutPaused() const {
  std::lock_guard<std::mutex> hold(lock_);
  // A closed output counts as neither open nor paused.
  return out_.open && !out_.running;
}

bool FakeAudioSystem::InOpen() const {
  std::lock_guard<std::mutex> hold(lock_);
  return in_.open;
}

bool FakeAudioSystem::InStarted() const {
  std::lock_guard<std::mutex> hold(lock_);
  return in_.open && in_.running;
}

WaveFormat FakeAudioSystem::LastFormat() const {
  std::lock_guard<std::mutex> hold(lock_);
  return format_;
}

void FakeAudioSystem::FailOutOpens(int n) {
  std::lock_guard<std::mutex> hold(lock_);
  failOut_ = n;
}

void FakeAudioSystem::FailInOpens(int n) {
  std::lock_guard<std::mutex> hold(lock_);
  failIn_ = n;
}

void FakeAudioSystem::OnOutReset(std::function<void()> hook) {
  std::lock_guard<std::mutex> hold(lock_);
  onOutReset_ = std::move(hook);
}
