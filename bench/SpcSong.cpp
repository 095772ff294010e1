#include "bench/SpcSong.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Memory map of the song.
constexpr uint16_t kCode = 0x0200;
constexpr uint8_t kDirPage = 0x03;      // sample directory at $0300
constexpr uint16_t kSamples = 0x0400;   // BRR data
constexpr uint16_t kPitches = 0x0E00;   // DSP pitch of each note, low then high
constexpr uint16_t kBits = 0x0F00;      // 1 << v at $0F00 + 2v
constexpr uint16_t kPatterns = 0x1100;  // voice v's (note, ticks) pairs at $1100 + 256v
// Direct page: $10 + 2v ticks left, $30 + 2v pattern pointer, $20 last port
// value, $22 voice register base, $23 voice bit.

// Code with labels for relative branches.
class Code {
 public:
  Code& B(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  Code& Label(const std::string& name) {
    labels_[name] = bytes_.size();
    return *this;
  }
  Code& Rel(std::initializer_list<uint8_t> op, const std::string& label) {
    B(op);
    fixups_.push_back({bytes_.size(), label});
    bytes_.push_back(0);
    return *this;
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = bytes_;
    for (const auto& [at, label] : fixups_) out[at] = uint8_t(int(labels_.at(label)) - int(at + 1));
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
  std::map<std::string, size_t> labels_;
  std::vector<std::pair<size_t, std::string>> fixups_;
};

std::vector<uint8_t> Driver() {
  Code c;
  c.B({0x8F, 0x24, 0xFA});                              // MOV $FA,#$24: timer 0 counts at 8000 / 36 Hz
  c.B({0x8F, 0x01, 0xF1});                              // MOV $F1,#$01: timer 0 on
  c.Label("main").B({0xEB, 0xFD}).Rel({0xF0}, "main");  // MOV Y,$FD; BEQ main
  c.B({0xE4, 0xF4, 0x64, 0x20}).Rel({0xF0}, "voices").B({0xC4, 0x20});  // a new command on port 0
  c.Label("voices").B({0xCD, 0x00});                                    // MOV X,#0 (2v)
  c.Label("voice").B({0x9B, 0x10}).Rel({0xD0}, "next");                 // DEC $10+X; BNE next
  c.B({0xE7, 0x30, 0xBB, 0x30, 0xFD});              // MOV A,[$30+X]; INC $30+X; MOV Y,A (note)
  c.B({0xE7, 0x30, 0xBB, 0x30, 0xD4, 0x10});        // the ticks to the next event into $10+X
  c.B({0x7D, 0x1C, 0x1C, 0x1C, 0xC4, 0x22});        // MOV A,X; ASL A x3; MOV $22,A (16v)
  c.B({0xF5, 0x00, 0x0F, 0xC4, 0x23});              // MOV A,!$0F00+X; MOV $23,A
  c.B({0x8F, 0x5C, 0xF2, 0xC4, 0xF3});              // KOF := the voice's bit
  c.B({0xAD, 0xFF}).Rel({0xF0}, "next");            // CMP Y,#$FF; BEQ next (a rest)
  c.B({0xDD, 0x1C, 0xFD});                          // MOV A,Y; ASL A; MOV Y,A
  c.B({0xE4, 0x22, 0x08, 0x02, 0xC4, 0xF2});        // select P(L)
  c.B({0xF6, 0x00, 0x0E, 0xC4, 0xF3});              // MOV A,!$0E00+Y; MOV $F3,A
  c.B({0xE4, 0x22, 0x08, 0x03, 0xC4, 0xF2});        // select P(H)
  c.B({0xF6, 0x01, 0x0E, 0xC4, 0xF3});              // MOV A,!$0E01+Y; MOV $F3,A
  c.B({0x8F, 0x5C, 0xF2, 0x8F, 0x00, 0xF3});        // KOF := 0
  c.B({0x8F, 0x4C, 0xF2, 0xE4, 0x23, 0xC4, 0xF3});  // KON := the voice's bit
  c.Label("next").B({0x3D, 0x3D, 0xC8, 0x10}).Rel({0xD0}, "voice");  // INC X x2; CMP X,#16; BNE
  c.Rel({0x2F}, "main");
  return c.Bytes();
}

// Filter-0 BRR blocks of a looping wave (a multiple of 16 samples); the
// last block carries END and LOOP.
std::vector<uint8_t> Brr(const std::vector<double>& wave) {
  std::vector<uint8_t> out;
  for (size_t b = 0; b < wave.size(); b += 16) {
    int shift = 0;
    auto nibble = [&](double v) { return int(std::lround(v / double(1 << shift))); };
    while (shift < 12) {
      bool fits = true;
      for (size_t i = b; i < b + 16; ++i) fits = fits && nibble(wave[i]) >= -8 && nibble(wave[i]) <= 7;
      if (fits) break;
      ++shift;
    }
    const bool last = b + 16 >= wave.size();
    out.push_back(uint8_t(shift << 4 | (last ? 0x03 : 0x00)));
    for (size_t i = b; i < b + 16; i += 2) {
      const int hi = std::clamp(nibble(wave[i]), -8, 7), lo = std::clamp(nibble(wave[i + 1]), -8, 7);
      out.push_back(uint8_t((hi & 0x0F) << 4 | (lo & 0x0F)));
    }
  }
  return out;
}

std::vector<std::vector<double>> Waves() {
  std::vector<double> saw(64), square(32), sine(64), noise(256);
  for (int i = 0; i < 64; ++i) saw[i] = (i / 32.0 - 1.0) * 12000;
  for (int i = 0; i < 32; ++i) square[i] = i < 16 ? 9000 : -9000;
  for (int i = 0; i < 64; ++i) sine[i] = std::sin(2 * kPi * i / 64) * 14000;
  uint32_t s = 0x2545F491;
  for (double& v : noise) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    v = (int(s >> 20) - 2048) * 5.0;
  }
  return {saw, square, sine, noise};
}

}  // namespace

std::vector<uint8_t> WriteSpcSong() {
  std::vector<uint8_t> file(66048, 0);
  const char sig[] = "SNES-SPC700 Sound File Data v0.30";
  std::memcpy(file.data(), sig, sizeof sig - 1);
  file[0x21] = file[0x22] = 26;
  file[0x23] = 27;  // no tag
  file[0x24] = 30;
  file[0x25] = uint8_t(kCode);
  file[0x26] = uint8_t(kCode >> 8);
  file[0x2A] = 0x02;  // PSW
  file[0x2B] = 0xEF;  // SP
  uint8_t* ram = file.data() + 0x100;
  uint8_t* dsp = file.data() + 0x10100;

  const std::vector<uint8_t> code = Driver();
  std::copy(code.begin(), code.end(), ram + kCode);
  ram[0xF1] = 0x80;

  // Samples and their directory entries (start = loop).
  uint16_t at = kSamples;
  const auto waves = Waves();
  for (size_t s = 0; s < waves.size(); ++s) {
    const std::vector<uint8_t> brr = Brr(waves[s]);
    std::copy(brr.begin(), brr.end(), ram + at);
    uint8_t* entry = ram + kDirPage * 256 + 4 * s;
    entry[0] = entry[2] = uint8_t(at);
    entry[1] = entry[3] = uint8_t(at >> 8);
    at = uint16_t(at + brr.size());
  }

  // Pitches: note 48 plays a sample at the DSP's own 32000 Hz (pitch $1000).
  for (int n = 0; n < 128; ++n) {
    const int p = std::clamp(int(std::lround(4096.0 * std::pow(2.0, (n - 48) / 12.0))), 1, 0x3FFF);
    ram[kPitches + 2 * n] = uint8_t(p);
    ram[kPitches + 2 * n + 1] = uint8_t(p >> 8);
  }

  // Eight voices: a bass, two chords, a lead, arpeggios and percussion, each
  // 128 events long from a fixed generator.
  static const int kScale[] = {0, 2, 4, 5, 7, 9, 11};
  uint32_t r = 0x9E3779B9;
  auto next = [&] {
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    return r;
  };
  static const int kLow[] = {24, 36, 40, 48, 52, 55, 60, 30};
  static const int kTicks[] = {12, 24, 12, 6, 6, 12, 6, 24};
  for (int v = 0; v < 8; ++v) {
    ram[kBits + 2 * v] = uint8_t(1 << v);
    ram[0x10 + 2 * v] = uint8_t(1 + v);  // staggered first events
    ram[0x30 + 2 * v] = 0;
    ram[0x31 + 2 * v] = uint8_t((kPatterns >> 8) + v);
    uint8_t* pattern = ram + kPatterns + 256 * v;
    for (int e = 0; e < 128; ++e) {
      const bool rest = next() % 8 == 0;
      const int note = kLow[v] + 12 * int(next() % 2) + kScale[next() % 7];
      pattern[2 * e] = rest ? 0xFF : uint8_t(note);
      pattern[2 * e + 1] = uint8_t(kTicks[v] * (1 + int(next() % 2)));
    }
    uint8_t* regs = dsp + 16 * v;
    regs[0] = uint8_t(0x30 + 8 * v);  // VOL(L)
    regs[1] = uint8_t(0x68 - 8 * v);  // VOL(R)
    regs[4] = uint8_t(v % 4);         // SRCN
    regs[5] = v == 7 ? 0xFF : 0xAE;   // ADSR: attack 14, decay 2 (the drum: 15, 7)
    regs[6] = v == 7 ? 0x14 : 0xAA;   // sustain level 5, rate 10 (the drum: 0, 20)
  }
  dsp[0x0C] = dsp[0x1C] = 0x7F;  // MVOL
  dsp[0x5D] = kDirPage;          // DIR
  dsp[0x6C] = 0x20;              // FLG: echo writes off
  return file;
}
