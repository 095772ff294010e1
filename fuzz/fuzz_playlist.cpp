// The playlist file: loaded and saved three times. Once a playlist has been
// written and read back, writing it again must give the same file:
// whatever a name holds is written in a form that reads back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileFuzz.h"
#include "base/BoundedFile.h"
#include "player/playlist/PlayList.h"

namespace {
std::string Slurp(const std::string& path) {
  std::vector<uint8_t> bytes;
  ReadBoundedFile(path.c_str(), FileLimit::Text, bytes);
  return std::string(bytes.begin(), bytes.end());
}

// Loads path into a new list and saves it to out; false when nothing was
// written.
bool Pass(const std::string& path, const std::string& out) {
  CPlayList list;
  list.Load(path.c_str(), 0);
  for (int i = 0; i < 4; ++i) list.Next([] { return 12345u; });
  std::remove(out.c_str());
  return list.Save(out.c_str()) == 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = FuzzFile("in.lst", data, size);
  const std::string a = FuzzScratch() + "/a.lst", b = FuzzScratch() + "/b.lst", c = FuzzScratch() + "/c.lst";
  if (!Pass(in, a) || !Pass(a, b)) return 0;
  if (!Pass(b, c) || Slurp(b) != Slurp(c)) std::abort();
  return 0;
}
