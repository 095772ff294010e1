#pragma once
// The record a test hands the add-sample operation, in one line: base note
// 60, mono unless channels says, looped from loopStart to loopEnd when
// loopEnd is above 0.
#include <cstdint>

#include "SampleDesc.h"

namespace tolvtest {

inline SampleDesc MakeSampleDesc(const void* data, int32_t bits, int32_t length, int32_t rate,
                                 int32_t loopStart = 0, int32_t loopEnd = 0, int32_t channels = 1) {
  return {
      .bits = bits,
      .channels = channels,
      .length = length,
      .baseNote = 60,
      .rate = rate,
      .reserved1 = 0,
      .reserved2 = 0,
      .loopMode = loopEnd > 0 ? 1 : 0,
      .loopStart = loopStart,
      .loopEnd = loopEnd,
      .data = data,
  };
}

}  // namespace tolvtest
