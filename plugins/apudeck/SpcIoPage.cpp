#include "plugins/apudeck/SpcIoPage.h"

#include <algorithm>

#include "plugins/apudeck/SpcDspPort.h"

namespace apudeck {

namespace {
constexpr uint16_t kControl = 0xF1;
constexpr uint16_t kDspAddress = 0xF2;
constexpr uint16_t kDspData = 0xF3;
constexpr uint16_t kPort0 = 0xF4;
constexpr uint16_t kTarget0 = 0xFA;
constexpr uint16_t kCounter0 = 0xFD;
}  // namespace

SpcIoPage::SpcIoPage() { PowerOn(); }

void SpcIoPage::PowerOn() {
  ram_.fill(0xFF);
  std::copy(kIplRom, kIplRom + kIplRomSize, ram_.begin() + kIplRomBase);
  std::copy(kIplRom, kIplRom + kIplRomSize, ramUnderRom_.begin());
  romMapped_ = true;
  ram_[kControl] = 0x80;
  timers_ = {};
  outputPorts_ = {};
  tickCounter_ = 0;
}

void SpcIoPage::Restart() {
  tickCounter_ = 0;
  for (int t = 0; t < 3; ++t) timers_[t].target = SpcTimerTarget(ram_[kTarget0 + t]);
  WriteControlRegister(ram_[kControl]);
}

uint8_t SpcIoPage::ReadSpecial(uint16_t address) {
  if (address >= kIplRomBase) {
    const uint32_t i = address - kIplRomBase;
    return romMapped_ ? kIplRom[i] : ramUnderRom_[i];
  }
  if (address == kDspData) {
    if (!dsp_) return 0;
    const uint8_t selected = ram_[kDspAddress] & 0x7F;
    if (dsp_->ReadChangesState(selected)) ++effects_;
    return dsp_->ReadDspRegister(selected);
  }
  if (address >= kCounter0) {
    // The output counters are 4 bits wide; a file may hold any byte in the
    // cell, and the upper bits read as 0. Reading clears the counter.
    const uint8_t count = ram_[address] & 0x0F;
    if (ram_[address] != 0) ++effects_;
    ram_[address] = 0;
    return count;
  }
  return ram_[address];  // $F0-$F2, the input ports $F4-$F7, $F8-$FC
}

void SpcIoPage::WriteSpecial(uint16_t address, uint8_t value) {
  if (address >= kIplRomBase) {
    ramUnderRom_[address - kIplRomBase] = value;  // whether or not the ROM is mapped
    return;
  }
  switch (address) {
    case kControl:
      WriteControlRegister(value);
      return;
    case kDspData:
      if (dsp_) dsp_->WriteDspRegister(ram_[kDspAddress] & 0x7F, value);
      return;  // RAM $F3 keeps its value
    case kPort0:
    case kPort0 + 1:
    case kPort0 + 2:
    case kPort0 + 3:
      outputPorts_[address - kPort0] = value;  // the input port in RAM is unchanged
      return;
    case kTarget0:
    case kTarget0 + 1:
    case kTarget0 + 2:
      ram_[address] = value;
      timers_[address - kTarget0].target = SpcTimerTarget(value);
      return;
    case kCounter0:
    case kCounter0 + 1:
    case kCounter0 + 2:
      return;  // read-only
    default:
      ram_[address] = value;  // $F0, $F2, $F8, $F9
      return;
  }
}

void SpcIoPage::WriteControlRegister(uint8_t value) {
  for (int t = 0; t < 3; ++t) {
    if ((value & (1 << t)) && !timers_[t].enable) {
      timers_[t].counter = 0;
      ram_[kCounter0 + t] = 0;
      timers_[t].target = SpcTimerTarget(ram_[kTarget0 + t]);
    }
    timers_[t].enable = (value >> t) & 1;  // a cleared bit stops the timer, counters kept
  }
  if (value & 0x10) ram_[kPort0] = ram_[kPort0 + 1] = 0;
  if (value & 0x20) ram_[kPort0 + 2] = ram_[kPort0 + 3] = 0;
  romMapped_ = (value & 0x80) != 0;
  ram_[kControl] = value;
}

// The internal counter behaves as the hardware's 8-bit one: it steps the
// output when it reaches the target and otherwise wraps after 255, so a target
// lowered below the running count is reached within 256 ticks, not 65536.
void SpcIoPage::StepTimer(SpcTimer& timer, uint8_t& output) {
  if (!timer.enable) return;
  ++timer.counter;
  if (timer.counter == timer.target) {
    output = (output + 1) & 0x0F;
    timer.counter = 0;
    ++effects_;
  } else if (timer.counter >= 256) {
    timer.counter = 0;
  }
}

void SpcIoPage::TickTimers() {
  ++tickCounter_;
  StepTimer(timers_[2], ram_[kCounter0 + 2]);
  if (tickCounter_ >= kTicksPerSlowStep) {
    tickCounter_ = 0;
    StepTimer(timers_[0], ram_[kCounter0]);
    StepTimer(timers_[1], ram_[kCounter0 + 1]);
  }
}

namespace {
constexpr uint32_t kNever = 0xFFFFFFFF;

// The number of its own steps after which a timer steps its output counter
// (mirrors StepTimer), or kNever.
uint32_t StepsToOutput(const SpcTimer& timer) {
  if (!timer.enable || timer.target == 0) return kNever;  // a target of 0 is never reached
  if (timer.counter < timer.target) return uint32_t(timer.target - timer.counter);
  if (timer.counter > 255) return 0;                    // outside the counter's range: claim nothing
  return uint32_t(256 - timer.counter) + timer.target;  // wraps to 0 first
}
}  // namespace

void SpcIoPage::SkipQuietTicks(uint32_t ticks) {
  bool inRange = tickCounter_ < kTicksPerSlowStep;
  for (const SpcTimer& t : timers_) inRange = inRange && t.counter <= 255;
  if (!inRange) {  // a state only a test sets up: tick one by one
    for (uint32_t i = 0; i < ticks; ++i) TickTimers();
    return;
  }
  // No output counter steps: each enabled internal counter just counts,
  // wrapping after 255.
  const uint32_t slow = (tickCounter_ + ticks) / kTicksPerSlowStep;
  tickCounter_ = (tickCounter_ + ticks) % kTicksPerSlowStep;
  const uint32_t steps[3] = {slow, slow, ticks};
  for (int t = 0; t < 3; ++t)
    if (timers_[t].enable) timers_[t].counter = uint16_t((timers_[t].counter + steps[t]) % 256);
}

uint32_t SpcIoPage::QuietTicks(uint32_t limit) const {
  uint32_t first = kNever;  // the first tick (1-based) that steps an output counter
  const uint32_t fast = StepsToOutput(timers_[2]);
  if (fast != kNever) first = fast;
  // Timers 0 and 1 step on the tick that brings the tick counter to 8, then
  // on every 8th.
  const uint32_t firstSlow = tickCounter_ < kTicksPerSlowStep ? kTicksPerSlowStep - tickCounter_ : 1;
  for (int t = 0; t < 2; ++t) {
    const uint32_t steps = StepsToOutput(timers_[t]);
    if (steps == kNever) continue;
    if (steps == 0) return 0;
    first = std::min(first, firstSlow + kTicksPerSlowStep * (steps - 1));
  }
  if (first == 0) return 0;
  return first == kNever ? limit : std::min(limit, first - 1);
}

}  // namespace apudeck
