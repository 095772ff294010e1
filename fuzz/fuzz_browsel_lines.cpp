// The text viewer's line splitter and right-edge cut over arbitrary bytes:
// any document or text file the selector shows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/demos/browsel/TextViewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  text.push_back(0);
  const std::vector<uint32_t> lines = SplitTextLines(text);
  for (uint32_t at : lines) {
    if (at >= text.size()) __builtin_trap();
    FittingBytes(text.data() + at, 106);
    FittingBytes(text.data() + at, 3);
  }
  return 0;
}
