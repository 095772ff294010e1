#include "PlayOptions.h"

#include "ToolSupport.h"

const char* const PlayUsage = "usage: tolv-play [--ini FILE] [--seconds S] SONG";

bool ParsePlayOptions(int argc, char** argv, PlayOptions& o, std::string& error) {
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsDone && arg == "--") {
      optionsDone = true;
      continue;
    }
    if (!optionsDone && arg == "--help") {
      o.help = true;
      continue;
    }
    if (!optionsDone && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string name, value;
      if (!SplitLongOption(argc, argv, i, {"--ini", "--seconds"}, name, value, error)) return false;
      if (name == "--ini") {
        if (value.empty()) {
          error = "bad value for --ini";
          return false;
        }
        o.ini = value;
      } else if (name == "--seconds") {
        if (!ParseSecondsValue(value, o.seconds)) {
          error = "bad value for --seconds: " + value;
          return false;
        }
      } else {
        error = "unknown option " + name;
        return false;
      }
      continue;
    }
    if (!o.song.empty()) {
      error = "too many arguments";
      return false;
    }
    o.song = arg;
  }
  if (o.song.empty() && !o.help) {
    error = "no song given";
    return false;
  }
  return true;
}
