#include "plugins/apudeck/SpcDspRecorder.h"

namespace apudeck {

uint8_t SpcDspRecorder::ReadDspRegister(uint8_t address) {
  const uint8_t value = registers[address & 0x7F];
  ++reads_;
  Record({false, address, value});
  return value;
}

void SpcDspRecorder::WriteDspRegister(uint8_t address, uint8_t value) {
  registers[address & 0x7F] = value;
  ++writes_;
  Record({true, address, value});
}

void SpcDspRecorder::Clear() {
  log_.clear();
  reads_ = writes_ = 0;
}

void SpcDspRecorder::Record(const Access& a) {
  if (log_.size() < maxLog_) log_.push_back(a);
}

}  // namespace apudeck
