#pragma once
// What a song reaches above the engine. Whoever makes a song gives it one
// record (the player for its two songs, the render session, the tools and
// tests), which outlives the song: the loader registry, the instrument-file
// reader behind the devices' load-patch operation, the wave-in capture, the
// cache of its effect and voice-renderer libraries and the mixingamp
// setting. The engine keeps no such thing of its own.
#include <cstdint>

class CInstrument;
class CModuleCache;
class CSong;
class ISongLoaders;

// The instrument-file reader behind the load-patch operation (slot 35):
// (instrument, path, song, amplification) -> 0 loaded, -1 failed.
using InstrumentFileLoader = int (*)(CInstrument* instrument, const char* path, CSong* song,
                                     int amplification);

// Where the song's renderer takes wave-in capture from.
class ISongCapture {
 public:
  // A pointer to 16-bit stereo samples and the number of bytes there (at
  // most bytes), or 0 when no more is waiting.
  virtual int ReadCapture(const int16_t** samples, int bytes) = 0;

 protected:
  ~ISongCapture() = default;
};

struct SongServices {
  ISongLoaders* loaders = nullptr;                 // none: the loader slots answer as for no loader
  InstrumentFileLoader instrumentFiles = nullptr;  // none: load-patch fails with -1
  ISongCapture* capture = nullptr;                 // none: nothing is mixed in
  CModuleCache* libraries = nullptr;               // none: the standalone cache
  double mixingAmp = 1.0;                          // the set-amplify slot divides by it

  // The services of a song made without any: no registry, capture or
  // instrument reader, mixingamp 1 and a cache over the system libraries,
  // made on first use. A constant: nothing changes it.
  static const SongServices& Standalone();
  // The cache the song's libraries are counted in.
  CModuleCache& Libraries() const;
};

// The divisor a mixingamp setting gives: the value when it is positive and
// finite, else 1.
double MixingDivisor(double mixingAmp);
