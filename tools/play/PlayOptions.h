#pragma once
// The command line of tolv-play:
//   tolv-play [--ini FILE] [--seconds S] SONG
//   tolv-play --help
#include <string>

struct PlayOptions {
  std::string ini;        // empty: tolv.ini here, else the shipped one
  double seconds = 1200;  // upper bound of the audio written
  std::string song;
  bool help = false;
};

// Parses argv; false with a message in error on bad arguments.
bool ParsePlayOptions(int argc, char** argv, PlayOptions& options, std::string& error);

extern const char* const PlayUsage;
