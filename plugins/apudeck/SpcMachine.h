#pragma once
// The loader frame of the SPC player: the live machine (RAM with I/O page,
// CPU, DSP and voice bridge), the file state kept for restarts, and the
// pacing of 20 ms emulation frames against the frames the song renders.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/apudeck/Spc700.h"
#include "plugins/apudeck/SpcDsp.h"
#include "plugins/apudeck/SpcFile.h"
#include "plugins/apudeck/SpcIoPage.h"

class CSoundDevice;

namespace apudeck {

inline constexpr int32_t kFramesPerEmulationFrame = 882;  // 20 ms at 44100 Hz
inline constexpr int32_t kSpcOutputRate = 44100;

class SpcMachine {
 public:
  SpcMachine();
  ~SpcMachine();

  // LoaderMsgAttach: every device call goes to the last attached device.
  void Attach(CSoundDevice* device) { device_ = device; }
  CSoundDevice* Device() const { return device_; }

  // LoaderMsgLoad: 0 loaded, 1 failed (not an SPC file: see ReadSpcFile
  // and IsSpcImage). A failed load leaves the machine stopped with no file
  // state, so a later start runs nothing stale.
  int Load(const char* path, int32_t flags);
  int LoadBytes(const uint8_t* data, size_t size, int32_t flags);
  // LoaderMsgRender: the frames the song may render now.
  int32_t Render(int32_t frames);
  void Start();  // LoaderMsgStart: back to the file state, playing
  void Stop() { playing_ = 0; }
  int32_t PlayState() const { return playing_; }

  // The steps of a load and of playing.
  void SetupDevice();
  bool AllocSpcMemory();
  void ResetSpc();
  void RestartSpc();
  int32_t StepSpc(int32_t frames);
  void RunEmulationFrame();

  SpcIoPage* Io() { return io_.get(); }
  Spc700* Cpu() { return cpu_.get(); }
  SpcDsp& Dsp() { return dsp_; }
  const SpcFileState* FileState() const { return fileValid_ ? file_.get() : nullptr; }
  int32_t Accumulator() const { return accumulator_; }
  int32_t EmulationFrames() const { return framesRun_; }

 private:
  CSoundDevice* device_ = nullptr;
  int32_t playing_ = 0;
  int32_t accumulator_ = 0;  // never reset
  int32_t framesRun_ = 0;
  bool fileValid_ = false;
  std::unique_ptr<SpcFileState> file_;
  std::unique_ptr<SpcIoPage> io_;
  std::unique_ptr<Spc700> cpu_;
  SpcDsp dsp_;
};

}  // namespace apudeck
