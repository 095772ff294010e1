#pragma once
// The SDL2 audio backend: 16-bit stereo 44100 Hz with a 1024-frame device
// buffer; device 0 or -1 is SDL's default device, n >= 1 SDL's n-th (in
// its device list, from 1). SDL's callback only copies the bytes written
// and pushes finished buffers to the completion thread. With nothing
// queued while it runs, an output plays silence, counts an underrun and
// records where (WaveOutStats::spans); an input with no buffer added drops
// what it records.
#include <mutex>
#include <string>

#include "platform/audio/WaveDevice.h"

constexpr int SdlDeviceFrames = 1024;

class SdlAudioSystem final : public IAudioSystem {
 public:
  std::unique_ptr<IWaveOut> OpenOut(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                    void* context) override;
  std::unique_ptr<IWaveIn> OpenIn(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                  void* context) override;
  std::string OpenOutError() const override;

 private:
  mutable std::mutex errorLock_;
  std::string openOutError_;
};
