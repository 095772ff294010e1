#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ToolSupport.h"

const char* const RenderUsage =
    "usage: tolv-render [--wavemix 0|1] [--block FRAMES] [--seconds S] [--ini FILE] "
    "[--effect LIBRARY] [--force] SONG [OUT.wav]";

namespace {

bool ParseInt(const std::string& s, long lo, long hi, int& out) {
  if (!IsDecimalText(s, false)) return false;
  errno = 0;
  char* end = nullptr;
  long v = strtol(s.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

}  // namespace

bool ParseRenderOptions(int argc, char** argv, RenderOptions& o, std::string& error) {
  std::string positional[2];
  int count = 0;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsDone && arg == "--") {
      optionsDone = true;
      continue;
    }
    if (!optionsDone && (arg == "--help" || arg == "-h")) {
      o.help = true;
      return true;
    }
    if (!optionsDone && arg == "--force") {
      o.force = true;
      continue;
    }
    if (!optionsDone && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string name, value;
      if (!SplitLongOption(argc, argv, i, {"--wavemix", "--block", "--seconds", "--ini", "--effect"}, name,
                           value, error))
        return false;
      if (name != "--wavemix" && name != "--block" && name != "--seconds" && name != "--ini" &&
          name != "--effect") {
        error = "unknown option " + name;
        return false;
      }
      bool ok = true;
      if (name == "--wavemix")
        ok = ParseInt(value, 0, 1, o.wavemix);
      else if (name == "--block")
        ok = ParseInt(value, 1, 1 << 20, o.block);
      else if (name == "--seconds")
        ok = ParseSecondsValue(value, o.seconds);
      else if (name == "--ini")
        ok = !(o.ini = value).empty();
      else
        ok = !(o.effect = value).empty();
      if (!ok) {
        error = "bad value for " + name + ": " + value;
        return false;
      }
      continue;
    }
    if (count == 2) {
      error = "too many arguments";
      return false;
    }
    positional[count++] = arg;
  }
  if (count == 0 || positional[0].empty()) {
    error = "no song given";
    return false;
  }
  o.song = positional[0];
  o.out = positional[1];
  return true;
}
