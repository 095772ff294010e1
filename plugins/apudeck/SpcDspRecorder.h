#pragma once
// A DSP stand-in that keeps a plain 128-byte register file and records every
// access, for tests and for running the CPU before a DSP model is attached.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/apudeck/SpcDspPort.h"

namespace apudeck {

class SpcDspRecorder : public ISpcDspPort {
 public:
  struct Access {
    bool write;
    uint8_t address;
    uint8_t value;  // the value written, or the value a read returned
    bool operator==(const Access&) const = default;
  };

  // At most `maxLog` accesses are kept (a long run would grow without end);
  // the counts go on.
  explicit SpcDspRecorder(size_t maxLog = 4096) : maxLog_(maxLog) {}

  uint8_t ReadDspRegister(uint8_t address) override;
  void WriteDspRegister(uint8_t address, uint8_t value) override;

  std::array<uint8_t, 128> registers{};
  const std::vector<Access>& Log() const { return log_; }
  uint64_t Reads() const { return reads_; }
  uint64_t Writes() const { return writes_; }
  void Clear();

 private:
  void Record(const Access& a);
  size_t maxLog_;
  std::vector<Access> log_;
  uint64_t reads_ = 0;
  uint64_t writes_ = 0;
};

}  // namespace apudeck
