#pragma once
// Writes SPC files for tests: the full 66048-byte format with a program
// assembled in the test, a sample directory, BRR samples and a DSP register
// image.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace apudeck::test {

// DSP register numbers used by the tests.
enum : uint8_t {
  RegVolL = 0x00,
  RegVolR = 0x01,
  RegPitchL = 0x02,
  RegPitchH = 0x03,
  RegSrcn = 0x04,
  RegAdsr1 = 0x05,
  RegAdsr2 = 0x06,
  RegGain = 0x07,
  RegEnvx = 0x08,
  RegKon = 0x4C,
  RegKof = 0x5C,
  RegFlg = 0x6C,
  RegEndx = 0x7C,
  RegPmon = 0x2D,
  RegNon = 0x3D,
  RegDir = 0x5D,
};

class SpcFileBuilder {
 public:
  static constexpr size_t kSize = 66048;

  SpcFileBuilder() : bytes_(kSize, 0) {
    const char sig[] = "SNES-SPC700 Sound File Data v0.30";
    std::memcpy(bytes_.data(), sig, sizeof sig - 1);
    bytes_[0x21] = 26;
    bytes_[0x22] = 26;
    bytes_[0x23] = 26;
    bytes_[0x24] = 30;
    SetRegisters(0x0200, 0, 0, 0, 0x02, 0xEF);
    Ram(0xF1) = 0x80;  // boot ROM mapped, timers off
    Dsp(RegFlg) = 0x20;
    Dsp(RegEndx) = 0x00;
  }

  SpcFileBuilder& SetTitle(const std::string& title) {
    std::memset(bytes_.data(), 0, 37);
    std::memcpy(bytes_.data(), title.data(), std::min<size_t>(title.size(), 37));
    return *this;
  }
  SpcFileBuilder& SetRegisters(uint16_t pc, uint8_t a, uint8_t x, uint8_t y, uint8_t psw, uint8_t sp) {
    bytes_[0x25] = uint8_t(pc);
    bytes_[0x26] = uint8_t(pc >> 8);
    bytes_[0x27] = a;
    bytes_[0x28] = x;
    bytes_[0x29] = y;
    bytes_[0x2A] = psw;
    bytes_[0x2B] = sp;
    return *this;
  }
  uint8_t& Ram(uint16_t address) { return bytes_[0x100 + address]; }
  uint8_t& Dsp(uint8_t reg) { return bytes_[0x10100 + (reg & 0x7F)]; }
  uint8_t& UnderRom(int i) { return bytes_[0x101C0 + i]; }

  SpcFileBuilder& Code(uint16_t at, const std::vector<uint8_t>& code) {
    for (size_t i = 0; i < code.size(); ++i) Ram(uint16_t(at + i)) = code[i];
    return *this;
  }
  // A directory entry (DIR is set from `dirPage`).
  SpcFileBuilder& Source(uint8_t dirPage, int source, uint16_t start, uint16_t loop) {
    Dsp(RegDir) = dirPage;
    const uint16_t e = uint16_t(dirPage * 256 + source * 4);
    Ram(e) = uint8_t(start);
    Ram(uint16_t(e + 1)) = uint8_t(start >> 8);
    Ram(uint16_t(e + 2)) = uint8_t(loop);
    Ram(uint16_t(e + 3)) = uint8_t(loop >> 8);
    return *this;
  }
  // One looping BRR block: a square wave of 16 samples, 8 high and 8 low.
  SpcFileBuilder& SquareBlock(uint16_t at) {
    const uint8_t block[9] = {0xB3, 0x77, 0x77, 0x77, 0x77, 0x99, 0x99, 0x99, 0x99};
    for (int i = 0; i < 9; ++i) Ram(uint16_t(at + i)) = block[i];
    return *this;
  }
  // Voice v's registers: full volume, pitch, source 0, ADSR with an
  // instant attack holding at the top until key-off.
  SpcFileBuilder& Voice(int v, uint16_t pitch, uint8_t source = 0) {
    const uint8_t base = uint8_t(16 * v);
    Dsp(base + RegVolL) = 127;
    Dsp(base + RegVolR) = 127;
    Dsp(base + RegPitchL) = uint8_t(pitch);
    Dsp(base + RegPitchH) = uint8_t(pitch >> 8);
    Dsp(base + RegSrcn) = source;
    Dsp(base + RegAdsr1) = 0x8F;  // ADSR, AR 15 (instant), DR 0
    Dsp(base + RegAdsr2) = 0xE0;  // SL 7, SR 0 (hold)
    return *this;
  }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  bool Write(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
    return std::fclose(f) == 0 && ok;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Assembler helpers for DSP writes from the program.
inline void WriteDsp(std::vector<uint8_t>& code, uint8_t reg, uint8_t value) {
  const uint8_t bytes[] = {0x8F, reg, 0xF2, 0x8F, value, 0xF3};  // MOV $F2,#reg; MOV $F3,#value
  code.insert(code.end(), bytes, bytes + 6);
}

}  // namespace apudeck::test
