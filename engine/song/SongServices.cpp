/*
 * Supplies the fallback services for songs made without any: a static module cache made on first
 * use, and a constant record pointing at it.
 */
#include "engine/song/SongServices.h"

#include <cmath>

#include "platform/library/ModuleCache.h"

namespace {
CModuleCache& StandaloneLibraries() {
  static CModuleCache cache;
  return cache;
}
}  // namespace

const SongServices& SongServices::Standalone() {
  static const SongServices services{nullptr, nullptr, nullptr, &StandaloneLibraries(), 1.0};
  return services;
}

CModuleCache& SongServices::Libraries() const { return libraries ? *libraries : StandaloneLibraries(); }

double MixingDivisor(double mixingAmp) {
  // NaN and infinities fail isfinite and give 1.
  return mixingAmp > 0.0 && std::isfinite(mixingAmp) ? mixingAmp : 1.0;
}
