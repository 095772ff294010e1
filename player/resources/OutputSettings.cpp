/*
 * Reads the tolv section's output keys into an OutputSettings, each with its default, then clamps
 * the buffer counts and millisecond values; RegisterExtensions only hands the settings to the
 * loader list.
 */
#include "player/resources/OutputSettings.h"

#include <cstdlib>

#include "base/Settings.h"
#include "loading/LoaderList.h"

namespace {

constexpr int32_t kDefaultMs = 250;
constexpr int32_t kMostMs = 10000;

// Zero or negative gives the default, not the lower bound: 0 becomes 250, 20000 becomes 10000, and
// 40 stays 40.
int32_t Milliseconds(int32_t ms) { return ms < 1 ? kDefaultMs : ms > kMostMs ? kMostMs : ms; }

}  // namespace

OutputSettings ReadOutputSettings(const CSettings& settings, int32_t rendcnt) {
  OutputSettings s;
  settings.GetInt("tolv", "wavedevID", &s.waveDevice, 0);
  settings.GetInt("tolv", "mididevID", &s.midiDevice, 0);
  settings.GetInt("tolv", "mixbufsize", &s.mixbufsize, kDefaultMs);
  settings.GetInt("tolv", "timerperiod", &s.timerperiod, kDefaultMs);
  settings.GetInt("tolv", "timer", &s.timer, 2);
  settings.GetInt("tolv", "mixbufnum", &s.mixbufnum, 3);
  // The lead buffers default to one fewer than the buffers as written.
  const int32_t leadDefault = s.mixbufnum > INT32_MIN ? s.mixbufnum - 1 : INT32_MIN;
  settings.GetInt("tolv", "leadbufnum", &s.leadBuffers, leadDefault);
  settings.GetInt("tolv", "rendcnt", &s.rendcnt, rendcnt);
  settings.GetInt("tolv", "wavemix", &s.wavemix, 1);
  // A missing or non-positive rendcnt falls back to 900, so the divisor stays positive.
  if (s.rendcnt <= 0) s.rendcnt = 900;
  char amp[1024];
  settings.GetString("tolv", "mixingamp", amp, sizeof amp, "1.00");
  s.mixingAmp = std::strtod(amp, nullptr);

  // The ring holds MaxBuffers: a larger count is brought to it before the
  // lead buffers are held below it.
  if (s.mixbufnum < 3) s.mixbufnum = 3;
  if (s.mixbufnum > OutputSettings::MaxBuffers) s.mixbufnum = OutputSettings::MaxBuffers;
  if (s.leadBuffers < 2) s.leadBuffers = 2;
  if (s.leadBuffers > s.mixbufnum) s.leadBuffers = s.mixbufnum - 1;
  s.mixbufsize = Milliseconds(s.mixbufsize);
  s.timerperiod = Milliseconds(s.timerperiod);
  return s;
}

int32_t RegisterExtensions(const CSettings& settings, CLoaderList& loaders) {
  return loaders.AddExtensions(settings);
}
