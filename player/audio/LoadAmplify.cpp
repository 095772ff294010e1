/*
 * Picks a default amplification from a song's voice count and the mixing setting, and applies it
 * only when the loader set none.
 */
#include "player/audio/LoadAmplify.h"

#include <cmath>

#include "engine/song/Song.h"

double LoadAmplifyFactor(int voiceCount, double mixingAmp) {
  mixingAmp = MixingDivisor(mixingAmp);
  if (voiceCount <= 0) return 0.0;
  // For example 4 voices with a divisor of 2 give 0.3 x 4 / 2 = 0.6.
  if (voiceCount <= 7) return 0.3 * voiceCount / mixingAmp;
  if (voiceCount <= 15) return 1.2 / mixingAmp;
  return 1.4 / mixingAmp;
}

int ApplyLoadAmplify(CSong* song, double mixingAmp) {
  if (!song || song->amplifySet) return 0;
  double factor = LoadAmplifyFactor(song->voiceCount, mixingAmp);
  // The mixer needs a positive, finite amplification.
  if (!(factor > 0.0) || !std::isfinite(factor)) return 0;
  song->SetAmplify(factor);
  return 1;
}
