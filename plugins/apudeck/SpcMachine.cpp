#include "plugins/apudeck/SpcMachine.h"

#include <cstring>
#include <new>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "plugins/apudeck/BrrDecoder.h"

namespace apudeck {

SpcMachine::SpcMachine() = default;
SpcMachine::~SpcMachine() = default;

void SpcMachine::SetupDevice() {
  if (device_) {
    device_->CreateSong(256, 256, 8, 8, 8, 0);
    for (int ch = 0; ch < kDspVoices; ++ch) device_->SetPolyphony(ch, 1);
  }
  dsp_.bridge.outputRate = kSpcOutputRate;
}

bool SpcMachine::AllocSpcMemory() {
  if (io_) return true;  // allocated once, reused by later loads
  std::unique_ptr<SpcIoPage> io(new (std::nothrow) SpcIoPage());
  std::unique_ptr<SpcFileState> file(new (std::nothrow) SpcFileState());
  if (!io || !file) return false;
  std::unique_ptr<Spc700> cpu(new (std::nothrow) Spc700(*io));
  if (!cpu) return false;
  io->SetDspPort(&dsp_);
  io_ = std::move(io);
  file_ = std::move(file);
  cpu_ = std::move(cpu);
  return true;
}

int SpcMachine::Load(const char* path, int32_t flags) {
  // Read the whole format first: a file that is not an SPC file is refused
  // before it changes anything but the song.
  std::vector<uint8_t> bytes;
  ReadSpcFile(path, kSpcFileSize, bytes);
  return LoadBytes(bytes.data(), bytes.size(), flags);
}

int SpcMachine::LoadBytes(const uint8_t* data, size_t size, int32_t flags) {
  if (flags == LoadFlagAll) SetupDevice();
  if (!AllocSpcMemory()) return 1;
  if (!IsSpcImage(data, size)) {
    // The song may already have been re-created for this load: the old
    // machine no longer belongs to it.
    fileValid_ = false;
    playing_ = 0;
    return 1;
  }
  ResetSpc();
  ParseSpcFile(data, size, *file_);
  fileValid_ = true;
  if (device_) device_->SetTitle(file_->title);
  RestartSpc();
  if (flags & LoadFlagSamples) RegisterSamples(io_->Ram(), dsp_.regs[kDspDir], device_);
  playing_ = 1;
  return 0;
}

void SpcMachine::ResetSpc() {
  io_->PowerOn();
  cpu_->PowerOn();
  dsp_.Reset();  // mirror, ENDX, FLG, KON, KOF, keyed-on mask, voices
}

void SpcMachine::RestartSpc() {
  if (!fileValid_ || !io_) return;
  const SpcFileState& f = *file_;
  std::memcpy(io_->Ram(), f.ram, sizeof f.ram);
  std::memcpy(io_->RamUnderRom(), f.ramUnderRom, sizeof f.ramUnderRom);
  std::memcpy(dsp_.regs, f.dsp, sizeof f.dsp);
  io_->Restart();
  cpu_->Restart(f.pc, f.a, f.x, f.y, f.psw, f.sp);

  SpcVoiceBridge& bridge = dsp_.bridge;
  const uint8_t* r = dsp_.regs;
  bridge.SetPitchModulation(r[kDspPmon]);
  for (int v = 0; v < kDspVoices; ++v) {
    const uint8_t* voice = r + 16 * v;
    bridge.DecodeEnvelope(v, voice[kDspGain], voice[kDspAdsr1], voice[kDspAdsr2]);
    bridge.SetVoiceVolume(v, int8_t(voice[kDspVolL]), int8_t(voice[kDspVolR]));
    bridge.SetVoicePitch(v, ((voice[kDspPitchH] << 8 | voice[kDspPitchL]) & 0x3FFF) * 8);
    bridge.SetVoiceNoise(v, (r[kDspNon] >> v) & 1);
    if (r[kDspKon] & (1 << v)) {
      bridge.keyedOn |= uint8_t(1 << v);
      bridge.KeyOnVoice(v, r);
    }
  }

  // Replay every register as if the program had written it.
  uint8_t* ram = io_->Ram();
  const uint8_t selected = ram[0xF2];
  for (int reg = 0; reg < 128; ++reg) {
    ram[0xF2] = uint8_t(reg);
    dsp_.WriteDspRegister(uint8_t(reg), dsp_.regs[reg]);
  }
  ram[0xF2] = selected;
}

void SpcMachine::Start() {
  if (!fileValid_) return;  // nothing loaded (or the last load was refused)
  playing_ = 1;
  RestartSpc();
}

int32_t SpcMachine::Render(int32_t frames) {
  if (!playing_ || !fileValid_) return frames;
  return StepSpc(frames);
}

int32_t SpcMachine::StepSpc(int32_t frames) {
  if (frames >= kFramesPerEmulationFrame) {
    RunEmulationFrame();
    return kFramesPerEmulationFrame;
  }
  accumulator_ += frames;
  if (accumulator_ < 0) return frames;
  accumulator_ -= kFramesPerEmulationFrame;
  RunEmulationFrame();
  return frames;
}

void SpcMachine::RunEmulationFrame() {
  if (!cpu_) return;
  cpu_->RunTicks(Spc700::kTicksPerFrame);
  dsp_.UpdateVoices(device_, kFramesPerEmulationFrame);
  ++framesRun_;
}

}  // namespace apudeck
