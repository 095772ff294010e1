/*
 * Loads one instrument file into an instrument. A path whose extension is "wav" in any case
 * becomes a single wave sample, mapped to the drum note when one in 0..127 is given and otherwise
 * with -1 for both keys. Any other file goes to the GUS patch loader. Melodic loads then name the
 * instrument after the file.
 */
#include "loading/midi/InstrumentFile.h"

#include <cstring>
#include <string>

#include "base/TextCopy.h"
#include "base/TextHelpers.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/midi/GusPatch.h"

namespace {
void NameAfterFile(CInstrument* instrument, const char* path) {
  CopyTextPadded(instrument->name, sizeof instrument->name, GetFileName(path));
}
}  // namespace

int LoadInstrumentFile(CInstrument* instrument, const char* path, CSong* song, int amplification) {
  return LoadInstrumentFile(instrument, path, song, amplification, GusPatchOptions{});
}

int LoadInstrumentFile(CInstrument* instrument, const char* path, CSong* song, int amplification,
                       const GusPatchOptions& options) {
  if (!instrument || !path || !*path || !song) return -1;
  if (MatchNoCase(GetExtension(path), "wav")) {
    const int s = song->AllocSample();
    CSample* sample = s >= 0 ? song->GetSample(s) : nullptr;
    if (!sample) return 0;
    if (sample->LoadWave(path) != 0) return -1;
    // A drumNote of 128 or above falls through to the -1, -1 mapping, but it is still not named,
    // since naming only checks for a negative note.
    if (options.drumNote >= 0 && options.drumNote < 128)
      instrument->MapSample(s, options.drumNote, options.drumNote);
    else
      instrument->MapSample(s, -1, -1);
    if (options.drumNote < 0) NameAfterFile(instrument, path);
    return 0;
  }
  if (LoadGusPatch(instrument, path, song, amplification, options) != 0) return -1;
  if (options.drumNote < 0) {
    std::string opened = path;
    // The patch loader adds ".pat" to a path without an extension, so "piano" is named
    // "piano.pat", after the file actually opened.
    if (!*GetExtension(path)) opened += ".pat";
    NameAfterFile(instrument, opened.c_str());
  }
  return 0;
}
