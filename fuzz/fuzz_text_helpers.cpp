// The text helpers over arbitrary bytes: settings, skin and cfg lines come
// from files a user hands the program.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/TextHelpers.h"
#include "base/TextLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the buffer sizes, so that small ones get cut.
  const size_t tokenSize = 2 + data[0] % 40, lineSize = 1 + data[0] / 7;
  std::vector<char> text(data + 1, data + size);
  text.push_back(0);
  std::vector<char> token(tokenSize), line(lineSize);

  std::vector<char> copy = text;
  for (char* p = copy.data(); p != nullptr;) p = NextToken(p, token.data(), token.size());
  copy = text;
  char a[8], b[3], c[64], d[2];
  SplitTokens(copy.data(), a, b, c, d);
  for (const char* p = text.data(); (p = NextLine(p, line.data(), line.size())) != nullptr;) {
    GetExtension(line.data());
    MatchPrefix(text.data(), line.data());
  }
  GetFileName(text.data());
  GetExtension(text.data());
  MatchNoCase(text.data(), "Default.EfctPlug");
  IsInLineList("mod", text.data());
  return 0;
}
