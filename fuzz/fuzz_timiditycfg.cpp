// The timidity.cfg line reader on text. Included files are not followed and
// no program is wanted, so no file outside the input is read.
#include <cstdint>
#include <cstring>

#include "engine/song/Song.h"
#include "loading/midi/TimidityConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CSong* song = [] {
    CSong* s = new CSong();
    s->Create(16, 16, 8, 1, 2, 0);
    return s;
  }();
  static int32_t none[256] = {};
  TimidityConfigState state;
  state.programsUsed = none;
  state.depth = TimidityConfigState::MaxSourceDepth;
  state.baseDirectory = "/nonexistent/";
  ParseTimidityConfigText(song, reinterpret_cast<const char*>(data), size, state);
  return 0;
}
