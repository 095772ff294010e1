#pragma once
// The wave output ring: up to 8 buffers handed to the output device in
// turn, the render steps that fill them (a render thread every timer
// period in timer mode 2, the frame hook in mode 0, and the device's done
// callback whenever a buffer is not ready), the output lock and the
// positions tools read. What goes into the buffers comes from a source
// (the player's current song); the ring knows nothing of songs. The device
// opens on the audio backend the ring is given.
//
// Threads. Open, Start and Close run on one thread at a time (the loader
// thread or the window thread); the render thread and the device's
// callback thread run render steps. The shared words are atomics;
// renderCall (a render step runs) is taken by compare-exchange, always
// before the source is held. Close joins the render thread and waits for
// the callback before the buffers are freed.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/WaveDevice.h"
#include "platform/thread/Thread.h"
#include "player/audio/SpinFlag.h"
#include "player/resources/OutputSettings.h"

enum PlayerBufferState : int32_t { BufferFree = 0, BufferRendered = 1, BufferQueued = 2 };

// What a render step renders from.
class IRingSource {
 public:
  // Holds the source for a step, sleeping sleepMs between tries (0:
  // without sleeping); the ring checks again whether it may render.
  virtual void HoldSource(int32_t sleepMs) = 0;
  virtual void ReleaseSource() = 0;
  // A render step is about to write (the source is held).
  virtual void StepBegins() = 0;
  // frames of sound from frame pos of a buffer's data, which has room for
  // the 32-bit mix of the whole buffer; the 16-bit samples end in place
  // from pos. lead: a whole lead buffer before the output starts.
  virtual void Fill(uint8_t* data, int32_t pos, int32_t frames, bool lead) = 0;
  // The lead buffers are queued; render steps follow.
  virtual void LeadQueued() = 0;

 protected:
  ~IRingSource() = default;
};

class COutputRing {
 public:
  // As many buffers as the settings may ask for (mixbufnum).
  static constexpr int32_t MaxBuffers = OutputSettings::MaxBuffers;
  static constexpr int32_t Rate = 44100;

  COutputRing(IRingSource& source, IAudioSystem& audio) : source_(source), audio_(audio) {}
  // Closes an output still open.
  ~COutputRing();
  COutputRing(const COutputRing&) = delete;
  COutputRing& operator=(const COutputRing&) = delete;

  // The counters of a fresh output (fill position, step, render time) and
  // the bytes of a frame of the source's 32-bit mix.
  void Reset(int32_t bytesPerFrame);
  // Opens the device (a second try 100 ms after a failure) and allocates
  // count buffers of frames each. False when the device cannot be opened;
  // OpenError then says which and why (as the backend gives it; "" when
  // the backend said so itself).
  bool Open(int32_t device, const WaveFormat& format, int32_t count, int32_t frames);
  // Read by the thread that opened, or after it was joined.
  const std::string& OpenError() const { return openError_; }
  // Queues the lead buffers (leadBuffers, at most all but one) paused,
  // then starts the render cadence: the render thread in timer mode 2,
  // steps of timerPeriod ms at the rate divisor rendcnt. False when the
  // render thread cannot be started (the output stays paused).
  bool Start(int32_t leadBuffers, int32_t timerMode, int32_t timerPeriod, int32_t rendcnt);
  // Pauses the device, joins the render thread, waits up to 1 s for a step
  // in progress, closes the device and frees the buffers.
  void Close();
  bool IsOpen() const { return waveOutPtr_.load() != nullptr; }
  // The open device (for pause and restart), null while closed.
  IWaveOut* Device() const { return waveOutPtr_.load(); }

  // The frame hook's render (timer mode 0): ms milliseconds of sound once,
  // unless another render step runs. 1 rendered.
  int32_t FrameRender(int32_t ms);
  // The output lock: while it is held render steps do nothing.
  bool TryLock() {
    int32_t expected = 0;
    return outputLock_.compare_exchange_strong(expected, 1);
  }
  void Unlock() { outputLock_.store(0); }

  // Frames rendered into the ring since it opened: the start of n more.
  int64_t AddRendered(int64_t n) { return rendered_.fetch_add(n); }
  // Where the source's first pass ended, in rendered frames; kept from the
  // first report until ClearPassEnd.
  void NotePassEnd(int64_t at) {
    if (passEnd_.load() < 0) passEnd_.store(at);
  }
  void ClearPassEnd() { passEnd_.store(-1); }

  // --- for tools and tests ---
  struct Position {
    int64_t rendered;  // frames rendered into the ring since the output opened
    int64_t written;   // frames written to the device since then
    int64_t passEnd;   // rendered frames up to where the current song's first pass ended, -1 before
    int64_t played;    // frames of the buffers the device handed back since then
  };
  Position GetPosition() const {
    return {rendered_.load(), written_.load(), passEnd_.load(), played_.load()};
  }
  // Where a tool's playing ends: the output is given no buffer after the
  // one that brings the frames written since it opened to `frames` (< 0: no
  // limit) or, with atPassEnd, after the one that holds the end of the
  // current song's first pass. The output decides it as it queues, at any
  // pace, and tells the device that the sound ends there. The program sets
  // none.
  void SetWriteEnd(int64_t frames, bool atPassEnd) {
    writeLimit_.store(frames);
    writeToPassEnd_.store(atPassEnd ? 1 : 0);
  }
  // True once that end has been written (the output takes no more).
  bool WriteEnded() const;
  // True once that end has been written and the device has handed back
  // every buffer it was given: all of it has been played.
  bool PlayedOut() const { return WriteEnded() && played_.load() >= written_.load(); }
  // The open output's figures; once closed, those it had at its close.
  WaveOutStats OutputStats() const;
  // Microseconds spent in render steps since the last Reset.
  int64_t RenderUs() const { return renderUs_.load(); }
  int32_t BytesPerFrame() const { return bytesPerFrame_.load(); }
  const WaveFormat& Format() const { return waveFormat_; }
  // The ring's buffers and indexes as they stand, each word read once (not
  // all at one instant while render steps run).
  struct Snapshot {
    int32_t bufferCount;
    int32_t bufferFrames;
    int32_t fillIndex, fillPos;                   // the buffer being filled and the frames in it
    int32_t queuedIndex;                          // the buffer written to the device last
    int32_t returnIndex;                          // the buffer the device hands back next
    int32_t stepFrames;                           // frames the last render step rendered
    std::array<int32_t, MaxBuffers> bufferState;  // PlayerBufferState of each buffer
    bool renderThreadRunning;
  };
  Snapshot GetSnapshot() const;

 private:
  void Render(int32_t ms);
  void RenderThread();
  static void DoneProc(void* context, WaveBuffer* buffer);
  void OnBufferDone();
  void FreeBuffers();
  int32_t Following(int32_t i) const { return i + 1 >= bufferCount_.load() ? 0 : i + 1; }

  IRingSource& source_;
  IAudioSystem& audio_;
  int32_t timerperiod_ = 250;

  std::unique_ptr<IWaveOut> waveOut_;
  std::string openError_;
  WaveOutStats closedStats_;
  std::atomic<IWaveOut*> waveOutPtr_{nullptr};
  WaveFormat waveFormat_;
  std::array<uint8_t*, MaxBuffers> buffers_{};
  std::array<WaveBuffer, MaxBuffers> headers_{};
  std::array<std::atomic<int32_t>, MaxBuffers> bufferState_{};
  std::atomic<int32_t> bufferCount_{3};
  std::atomic<int32_t> bufferFrames_{0};
  std::atomic<int32_t> bytesPerFrame_{8};
  std::atomic<int32_t> fillIndex_{0}, fillPos_{0}, queuedIndex_{0}, returnIndex_{0};
  std::atomic<int32_t> stepFrames_{0};
  std::atomic<int64_t> renderUs_{0};  // kept finer than the milliseconds the player answers
  std::atomic<int32_t> rendcntInForce_{900};
  std::atomic<int32_t> outputLock_{0};
  std::atomic<int32_t> closing_{0};
  CSpinFlag renderCall_;
  Thread renderThread_;
  std::atomic<int32_t> renderStop_{0};
  std::atomic<int64_t> rendered_{0}, written_{0}, passEnd_{-1}, played_{0};
  std::atomic<int64_t> writeLimit_{-1};
  std::atomic<int32_t> writeToPassEnd_{0};
};
