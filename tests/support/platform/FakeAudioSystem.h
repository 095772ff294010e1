#pragma once
// A recording audio backend for tests: it logs every call, keeps a copy of
// every buffer written, completes buffers only when the test asks (on the
// test's thread), and fails opens on demand. One output and one input at
// a time.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/WaveDevice.h"

class FakeAudioSystem final : public IAudioSystem {
 public:
  struct Written {
    intptr_t user;
    std::vector<uint8_t> bytes;
  };

  std::unique_ptr<IWaveOut> OpenOut(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                    void* context) override;
  std::unique_ptr<IWaveIn> OpenIn(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                  void* context) override;
  // "fake output device D refuses" after an open FailOutOpens failed.
  std::string OpenOutError() const override;

  // Completes up to n queued output buffers in order, unless the output is
  // paused or closed; the number completed.
  int CompleteOut(int n = 1);
  // Fills up to n added input buffers with fill (whole buffers) and
  // completes them, when the input is started; the number completed.
  int CompleteIn(int n, const std::function<void(uint8_t* data, size_t bytes)>& fill);

  // The calls in order: "out.open D", "out.write U" (U: the buffer's user
  // value), "out.pause", "out.restart", "out.reset", "out.close", "out.end"
  // (EndStream), "in.open D", "in.add U", "in.start", "in.stop",
  // "in.reset", "in.close".
  std::vector<std::string> Calls() const;
  // Forgets the calls and the buffers written so far.
  void ClearLog();
  int Count(const std::string& call) const;
  std::vector<Written> Writes() const;
  // Every sample written, in order.
  std::vector<int16_t> Samples() const;
  size_t QueuedOut() const;
  size_t QueuedIn() const;
  bool OutOpen() const;
  bool OutPaused() const;
  bool InOpen() const;
  bool InStarted() const;
  WaveFormat LastFormat() const;

  // The next n output (input) opens fail.
  void FailOutOpens(int n);
  void FailInOpens(int n);
  // Runs at the start of the output's Reset, before its buffers complete.
  void OnOutReset(std::function<void()> hook);

  // The devices' side.
  class Out;
  class In;

 private:
  friend class Out;
  friend class In;
  struct Device {
    bool open = false;
    bool running = false;
    WaveDoneProc done = nullptr;
    void* context = nullptr;
    std::deque<WaveBuffer*> queue;
  };
  // Logs call and sets the device running or stopped, unless closed.
  void Set(Device& device, const bool& closed, const char* call, bool running);
  // Logs call, hands every queued buffer back in order, then forgets the
  // device; nothing when already closed.
  void Close(Device& device, bool& closed, const char* call);
  // Completes up to n of the device's buffers in order on this thread, each
  // after fill (when given), while ready holds; the number completed.
  int Complete(Device& device, int n, const std::function<bool()>& ready,
               const std::function<void(WaveBuffer*)>& fill = nullptr);
  mutable std::mutex lock_;
  std::vector<std::string> calls_;
  std::vector<Written> writes_;
  Device out_, in_;
  int failOut_ = 0, failIn_ = 0;
  std::string outError_;
  WaveFormat format_;
  std::function<void()> onOutReset_;
};
