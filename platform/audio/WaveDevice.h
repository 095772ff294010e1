#pragma once
// Wave output and wave input: buffers handed to a device in order, each
// handed back through a done callback once played (output) or filled
// (input). The program's backend (sdl, the default, or headless) is chosen
// with the others (platform/PlatformBackends.h) and handed to the player;
// tests hand in a fake (tests/support/platform/FakeAudioSystem.h).
//
// The contract every backend keeps:
// - done callbacks come in the order the buffers were given, one at a time
//   on one backend thread of the device (never inside SDL's own callback),
//   and may write or add the next buffer;
// - Reset completes every buffer the device still holds and returns once
//   their callbacks have run (unless it is called from a callback);
// - Close completes what is left, and returns only when no callback runs or
//   will run again; the device object may then be destroyed. Destroying an
//   open device closes it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/WaveFormat.h"

struct WaveBuffer {
  uint8_t* data = nullptr;
  uint32_t bytes = 0;     // bytes to play, or room to record into
  uint32_t recorded = 0;  // input: bytes recorded when it came back
  intptr_t user = 0;      // the owner's own value
};

using WaveDoneProc = void (*)(void* context, WaveBuffer* buffer);

// Where the output ran dry: frames of silence played from frame `at` of the
// device's stream (what it played from the first frame written on, paused
// spans left out).
struct UnderrunSpan {
  int64_t at = 0;
  int64_t frames = 0;
};

struct WaveOutStats {
  int64_t framesWritten = 0;  // frames of the buffers written
  int32_t underruns = 0;      // times the device found nothing queued
  int32_t minLeadMs = -1;     // least audio queued at a completion, -1 before any
  int64_t deviceFrames = 0;   // frames of that stream so far (SDL)
  bool failed = false;        // what was played could not be kept (the headless WAVE file)
  std::vector<UnderrunSpan> spans;
};

class IWaveOut {
 public:
  virtual ~IWaveOut() = default;
  // Queues a buffer behind those written before; false when closed.
  virtual bool Write(WaveBuffer* buffer) = 0;
  // A new output runs; paused, it plays nothing and returns nothing.
  virtual void Pause() = 0;
  virtual void Restart() = 0;
  virtual void Reset() = 0;
  virtual void Close() = 0;
  // Nothing more will be written: the device plays what it holds, and
  // running dry after that is where the sound ends, neither an underrun nor
  // a lead.
  virtual void EndStream() = 0;
  virtual WaveOutStats Stats() const = 0;
};

class IWaveIn {
 public:
  virtual ~IWaveIn() = default;
  // Queues a buffer to be filled; false when closed.
  virtual bool AddBuffer(WaveBuffer* buffer) = 0;
  // A new input is stopped; started, it fills the buffers in order.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Reset() = 0;
  virtual void Close() = 0;
};

class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;
  // device: 0 or -1 the default device, n >= 1 the backend's n-th. Null when
  // the device or the format cannot be opened.
  virtual std::unique_ptr<IWaveOut> OpenOut(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                            void* context) = 0;
  virtual std::unique_ptr<IWaveIn> OpenIn(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                          void* context) = 0;
  // Why the last OpenOut failed: the output it names and the reason the
  // audio library gives; "" when it opened, or when the backend has said
  // so itself.
  virtual std::string OpenOutError() const { return {}; }
};

// The process's one SdlAudioSystem and one HeadlessAudioSystem.
IAudioSystem& SdlAudioBackend();
IAudioSystem& HeadlessAudioBackend();
