#pragma once
// The patch configuration "timidity.cfg": directories, banks, drum sets,
// included files and program lines naming the instrument file of each
// program. Paths use '/' (a '\' is read as '/' too). The reader never
// changes the process's working directory: relative paths are taken from a
// base directory kept in the configuration state ("root" sets it).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "loading/midi/GusPatch.h"

class CSong;

struct TimidityConfigState {
  static constexpr int MaxDirectories = 32;
  static constexpr int MaxSourceDepth = 16;
  // Files read for one configuration, the first included: "source" lines
  // that fan out could otherwise read files exponentially often.
  static constexpr int MaxFiles = 64;
  static constexpr int Programs = 256;     // programs-used table entries
  static constexpr int DrumProgram = 128;  // the drum channel's program

  std::vector<std::string> directories;   // each ends in '/'
  std::string baseDirectory;              // relative paths start here; ends in '/' or is empty
  std::string root;                       // the last "root" line's directory
  const int32_t* programsUsed = nullptr;  // null: every program is wanted
  // Programs x 128 flags, the keys each program plays: the waves of other
  // keys are not read (null: every key).
  const uint8_t* keysUsed = nullptr;
  int depth = 0;      // "source" nesting
  int filesRead = 0;  // configuration files read so far
  // The files being read, outermost first (device and inode): a file that
  // sources one of them is not read again.
  std::vector<std::pair<uint64_t, uint64_t>> reading;
  GusPatchCache patches;  // each patch file is read once per load
};

// Reads the configuration at path (relative to baseDirectory, which a MIDI
// load sets to the song's working directory) and loads an instrument for
// every used program (keysUsed: see TimidityConfigState). 0, or -2 when the
// file cannot be opened.
int LoadTimidityConfig(CSong* song, const char* path, const int32_t* programsUsed,
                       const char* baseDirectory = nullptr, const uint8_t* keysUsed = nullptr);
// One configuration file into an existing state (the directory list and
// the programs-used table carry over; the bank starts at 0). 0, or -2 when
// the file cannot be opened, is already being read, is one file too many,
// or is an empty top-level configuration (the last file error says which,
// base/LastError.h).
int ParseTimidityConfig(CSong* song, const char* path, TimidityConfigState& state);
// The same over text already in memory (the fuzz target and the tests).
int ParseTimidityConfigText(CSong* song, const char* text, size_t size, TimidityConfigState& state);

// path as given when absolute, else base + path; '\' becomes '/' (not in
// the trail byte of a two-byte character).
std::string ResolveConfigPath(const std::string& base, const char* path);
