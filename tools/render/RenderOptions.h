#pragma once
// The command line of tolv-render:
//   tolv-render [--wavemix 0|1] [--block FRAMES] [--seconds S] [--ini FILE]
//               [--effect LIBRARY] [--force] SONG [OUT.wav | -]
//   tolv-render --help
#include <string>

struct RenderOptions {
  int wavemix = -1;       // -1: the settings file's value
  int block = 11040;      // frames per block, the player's default buffer
  double seconds = 1200;  // upper bound of the render
  std::string ini;        // empty: the shipped settings file
  std::string effect;     // master effect library, empty for none
  std::string song;
  std::string out;     // empty: no WAVE file; "-": standard output
  bool force = false;  // OUT may replace an existing file
  bool help = false;   // --help: print the usage, nothing else
};

// Parses argv; false with a message in error on bad arguments.
bool ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error);

extern const char* const RenderUsage;
