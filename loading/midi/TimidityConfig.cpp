/*
 * Reads "timidity.cfg" text line by line into one shared TimidityConfigState. "root" and "dir" set
 * where paths resolve, "bank" and "drumset" pick the section, "source" recurses through
 * ParseTimidityConfig, and numbered lines allocate an instrument and load its file.
 * ParseTimidityConfig refuses a file that is already open further up by device and inode, caps the
 * total file count, then passes the text to ParseTimidityConfigText. Each file gets a new
 * ConfigReader, so its FileState starts at bank 0, melodic, inside an included file too.
 */
#include "loading/midi/TimidityConfig.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/BoundedFile.h"
#include "base/LastError.h"
#include "base/TextCopy.h"
#include "base/TextHelpers.h"
#include "base/TextLines.h"
#include "engine/sequencer/Instrument.h"
#include "engine/song/Song.h"
#include "loading/midi/GusPatch.h"
#include "loading/midi/InstrumentFile.h"

namespace {

// An empty directory stays empty, so ResolveConfigPath can still tell that no base is set.
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// A decimal number of at most 9 digits (more are read as "too large").
long ReadDecimal(const char* text) {
  long v = 0;
  int digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // A tenth digit returns 1 << 40, which each caller's cap then clips: "1234567890" as an
    // amplification gives 100000.
    if (++digits > 9) return 1L << 40;
    v = v * 10 + (*text - '0');
  }
  return v;
}

// The amplification of a program line's options token: "amp=N", else 100.
int Amplification(const char* options) {
  // Only a token starting "amp=" counts: "amp=50" gives 50, a missing third token gives 100, and
  // "amp=x" gives 0.
  if (std::strncmp(options, "amp=", 4) != 0) return 100;
  const long v = ReadDecimal(options + 4);
  return int(std::min<long>(v, 100000));
}

struct FileState {
  int bank = 0;
  bool drums = false;  // inside a "drumset" section: program numbers are drum notes
};

class ConfigReader {
 public:
  ConfigReader(CSong* song, TimidityConfigState& state) : song_(song), state_(state) {}

  // false: stop reading this file (no instrument could be had).
  bool Line(char* line) {
    // Each token buffer is as long as the whole line plus two, so no token copied from it can
    // overrun.
    std::vector<char> buffer(std::strlen(line) + 2);
    char* token1 = buffer.data();
    const size_t size = buffer.size();
    const bool startsWithTab = line[0] == '\t';
    char* rest = NextToken(line, token1, size);
    if (!rest) return true;
    rest = const_cast<char*>(SkipBlanks(rest));
    // A line with a single token, or whose second token is a ';' comment, does nothing.
    if (!*rest || *rest == ';') return true;
    std::string t1 = token1;
    std::vector<char> b2(size), b3(size);
    char* after = NextToken(rest, b2.data(), size);
    if (after) NextToken(after, b3.data(), size);
    const std::string t2 = b2.data(), t3 = b3.data();

    if (t1 == "root") {
      // "root" resolves against the current base and then becomes the base for every later
      // relative path, including "source" files and directory lookups.
      state_.root = WithSlash(ResolveConfigPath(state_.baseDirectory, t2.c_str()));
      state_.baseDirectory = state_.root;
    } else if (t1 == "dir") {
      // The directory is resolved without a base: a relative entry is joined to baseDirectory only
      // when a patch is looked up. Entries past 32 are dropped.
      if (int(state_.directories.size()) < TimidityConfigState::MaxDirectories && !t2.empty())
        state_.directories.push_back(WithSlash(ResolveConfigPath("", t2.c_str())));
    } else if (t1 == "bank" || t1 == "drumset") {
      const long v = ReadDecimal(t2.c_str());
      file_.bank = int(std::min<long>(v, 0x7FFF));
      file_.drums = t1 == "drumset";
    } else if (t1 == "source") {
      // A sourced file that cannot be read is skipped, because its result is ignored. Nesting
      // stops at 16 levels.
      if (!t2.empty() && state_.depth < TimidityConfigState::MaxSourceDepth) {
        ++state_.depth;
        ParseTimidityConfig(song_, t2.c_str(), state_);
        --state_.depth;
      }
    } else if (t1[0] >= '0' && t1[0] <= '9') {
      // A numbered line indented with a tab is passed over.
      if (startsWithTab) return true;
      return Program(ReadDecimal(t1.c_str()), t2, Amplification(t3.c_str()));
    }
    return true;
  }

 private:
  bool Wanted(long program) const { return !state_.programsUsed || state_.programsUsed[program] != 0; }

  bool Program(long number, const std::string& file, int amp) {
    // Numbers above 255 are ignored, so Wanted indexes programsUsed only within its 256 entries.
    if (number > 255 || file.empty()) return true;
    GusPatchOptions options;
    long program = number;
    if (file_.drums) {
      // One patch per drum note, into the drum program's key map.
      if (number > 127) return true;
      options.drumNote = int(number);
      program = TimidityConfigState::DrumProgram;
    }
    if (!Wanted(program)) return true;
    // Every drum note reads the same row, program 128, which holds the keys the drum channel
    // played.
    if (state_.keysUsed) options.keysUsed = state_.keysUsed + size_t(program) * 128;
    options.cache = &state_.patches;
    // A bank that the song's library does not have is passed over; only a
    // song that can take no more instruments ends the file.
    const InstrumentLibrary* library = song_->libraryCount > 0 ? &song_->libraries[0] : nullptr;
    if (!library || file_.bank >= library->bankCount || program >= library->banks[file_.bank]->programCount)
      return true;
    const int index = song_->AllocInstrument(int(program), file_.bank, 0);
    // Only a song that can take no more instruments ends the file: Line returns false from here.
    if (index < 0) return false;
    CInstrument* instrument = &song_->Instruments()[index];
    instrument->SetSong(song_);
    // The instrument stays entered for its program even if no file loads, and is then silent.
    instrument->inUse = 1;  // entered for its program even when no file is found
    if (file_.drums && !instrument->name[0])
      CopyTextPadded(instrument->name, sizeof instrument->name, "drumset");
    const std::string converted = ResolveConfigPath("", file.c_str());
    // An absolute path is tried once, with its result ignored. A relative one is tried in each
    // "dir" in order until one loads; with no directories, nothing is loaded.
    if (converted[0] == '/') {
      LoadInstrumentFile(instrument, converted.c_str(), song_, amp, options);
      return true;
    }
    for (const std::string& dir : state_.directories) {
      const std::string path = ResolveConfigPath(state_.baseDirectory, (dir + converted).c_str());
      if (LoadInstrumentFile(&song_->Instruments()[index], path.c_str(), song_, amp, options) == 0) break;
    }
    return true;
  }

  CSong* song_;
  TimidityConfigState& state_;
  FileState file_;
};

}  // namespace

std::string ResolveConfigPath(const std::string& base, const char* path) {
  std::string p = path ? path : "";
  for (size_t i = 0; i < p.size(); ++i) {
    if (IsLeadByte((unsigned char)p[i])) {
      // Skipping the trail byte of a two-byte character keeps a 0x5C there from becoming '/'.
      ++i;  // the trail byte may be 0x5C
      continue;
    }
    if (p[i] == '\\') p[i] = '/';
  }
  if (!p.empty() && p[0] == '/') return p;
  return base.empty() ? p : WithSlash(base) + p;
}

int ParseTimidityConfigText(CSong* song, const char* text, size_t size, TimidityConfigState& state) {
  if (!song || !text) return -2;
  ConfigReader reader(song, state);
  ForEachTextLine(reinterpret_cast<const uint8_t*>(text), size, size, [&reader](char* line) {
    // Every CR at the line's end goes, as after a file written with CR CR LF
    // or ending in a CR.
    size_t n = std::strlen(line);
    while (n > 0 && line[n - 1] == '\r') line[--n] = 0;
    return reader.Line(line);
  });
  // The result is 0 even when a line stopped the file.
  return 0;
}

int ParseTimidityConfig(CSong* song, const char* path, TimidityConfigState& state) {
  if (!song || !path) return -2;
  const std::string full = ResolveConfigPath(state.baseDirectory, path);
  CBoundedFile file;
  if (!file.Open(full.c_str(), FileLimit::Text)) return -2;
  struct stat st;
  // The device and inode of the open descriptor identify the file itself, so two spellings of one
  // path still count as a loop.
  if (::fstat(file.Fd(), &st) != 0) return -2;
  const std::pair<uint64_t, uint64_t> id{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  if (std::find(state.reading.begin(), state.reading.end(), id) != state.reading.end()) {
    SetLastError(FailureSource::File, full + ": already being read (a source loop)");
    return -2;
  }
  if (state.filesRead >= TimidityConfigState::MaxFiles) {
    SetLastError(FailureSource::File, full + ": more than " + std::to_string(TimidityConfigState::MaxFiles) +
                                          " configuration files");
    return -2;
  }
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return -2;
  file.Close();
  // An empty configuration names no instrument: the song would play silent.
  if (bytes.empty() && state.reading.empty()) {
    SetLastError(FailureSource::File, full + ": empty file");
    return -2;
  }
  ++state.filesRead;
  state.reading.push_back(id);
  const int result =
      ParseTimidityConfigText(song, reinterpret_cast<const char*>(bytes.data()), bytes.size(), state);
  // The entry is removed after parsing, so the same file may be sourced again by a later sibling.
  // Only nesting it inside itself is refused.
  state.reading.pop_back();
  return result;
}

int LoadTimidityConfig(CSong* song, const char* path, const int32_t* programsUsed, const char* baseDirectory,
                       const uint8_t* keysUsed) {
  TimidityConfigState state;
  state.programsUsed = programsUsed;
  state.keysUsed = keysUsed;
  // An empty or null directory leaves the base empty, so relative paths stay relative.
  state.baseDirectory = WithSlash(baseDirectory ? baseDirectory : "");
  return ParseTimidityConfig(song, path, state);
}
