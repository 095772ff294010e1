#pragma once
// The headless audio backend (TOLV_PLATFORM=headless). An output appends
// every buffer written to a WAVE file and completes it at once (fast pace)
// or when its last frame is due on a clock that stops while the output is
// paused (real-time pace; a buffer that ends with nothing queued behind it
// is an underrun). Closing prints
//   audio: frames=N underruns=U min_lead_ms=L
// on standard error (L: the least audio queued at a completion). An input
// fills one buffer per completed output buffer, from a WAVE file or with
// silence.
//
// By default the environment is read at each open: TOLV_AUDIO_OUT (the
// WAVE file; none: discarded), TOLV_AUDIO_PACE (fast, the default, or
// realtime), TOLV_AUDIO_IN (the WAVE file captured; none: silence).
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/WaveDevice.h"

struct HeadlessAudioConfig {
  std::string outPath;  // empty: nothing written
  bool realtime = false;
  std::string inPath;  // empty: silence
};

class HeadlessWaveIn;

class HeadlessAudioSystem final : public IAudioSystem {
 public:
  HeadlessAudioSystem() = default;  // the environment at each open
  explicit HeadlessAudioSystem(HeadlessAudioConfig config) : config_(std::move(config)) {}

  std::unique_ptr<IWaveOut> OpenOut(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                    void* context) override;
  std::unique_ptr<IWaveIn> OpenIn(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                  void* context) override;
  // "cannot write NAME: why" when TOLV_AUDIO_OUT refused the last open.
  std::string OpenOutError() const override;

  // The figures of the last output closed.
  WaveOutStats LastStats() const;

  // The outputs' side: one output buffer completed.
  void OutputBlockDone();
  void AddInput(HeadlessWaveIn* input);
  void RemoveInput(HeadlessWaveIn* input);
  void SetLastStats(const WaveOutStats& stats);
  // Why an output cannot be opened, for OpenOutError (the program says it).
  void SetRefusal(const std::string& why);

 private:
  HeadlessAudioConfig Config() const;
  std::optional<HeadlessAudioConfig> config_;
  mutable std::mutex lock_;
  std::vector<HeadlessWaveIn*> inputs_;
  WaveOutStats last_;
  std::string refusal_;  // why the last open failed, "" after one that opened
};
