#pragma once
// The player's output settings from the settings' tolv section, and the
// registration of the loaders its extensions section lists: the two halves
// of the player's settings read at start-up.
#include <cstdint>

class CLoaderList;
class CSettings;

struct OutputSettings {
  // The output ring's buffers: mixbufnum is held to at most these.
  static constexpr int32_t MaxBuffers = 8;

  int32_t waveDevice = 0;     // wavedevID: wave output and capture device
  int32_t midiDevice = 0;     // mididevID
  int32_t mixbufsize = 250;   // ms per output buffer, 1..10000
  int32_t timerperiod = 250;  // ms between render steps, 1..10000
  int32_t timer = 2;          // render cadence: 2 thread, 0 frame hook, other callback
  int32_t mixbufnum = 3;      // output buffers, 3..8 (the ring's size)
  int32_t leadBuffers = 2;    // leadbufnum: 2..mixbufnum
  int32_t rendcnt = 900;      // render-rate divisor, positive
  int32_t wavemix = 1;        // mix mode of both songs
  double mixingAmp = 1.0;     // mixingamp: divisor of every song's amplification
};

// Reads the keys in the player's order with their defaults, then clamps.
// rendcnt is the player's current value, the default of its key.
// mixbufnum above the ring's 8 buffers becomes 8, before leadbufnum is
// held below it, so no count of buffers passes the ring.
// mixbufsize and timerperiod below 1 become 250 and above 10000 become
// 10000: a buffer of no frames would stall the output and a render step of
// no time would spin the render thread.
OutputSettings ReadOutputSettings(const CSettings& settings, int32_t rendcnt = 900);

// Registers every pair of the extensions section with the loader list in
// file order (the key is the extension, the module the value up to its
// first comma). Returns the number registered; -1 when the settings file
// cannot be read, which registers nothing.
int32_t RegisterExtensions(const CSettings& settings, CLoaderList& loaders);
