// The GUS patch reader on a byte buffer, as a melodic patch and as one drum
// note; every sample's data, guard frames included, is read back.
#include <cstdint>
#include <vector>

#include "engine/mix/MixerKernel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/midi/GusPatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CSong* song = new CSong();
  static volatile uint32_t sum = 0;
  for (int drum : {-1, 36}) {
    song->Create(8, 8, 4, 1, 2, 0);
    CInstrument* instrument = song->GetInstrument(0, 0, 0);
    GusPatchOptions options;
    options.drumNote = drum;
    if (ReadGusPatch(instrument, data, size, song, 150, options) != 0) continue;
    for (int key = 0; key < 128; ++key) {
      CSample* s = instrument->GetSampleForKey(key);
      if (!s || !s->data) continue;
      const size_t bytes = size_t(s->length + SampleGuardFrames) * size_t(s->FrameBytes());
      for (size_t i = 0; i < bytes; ++i) sum = sum + s->data[i];
    }
  }
  return 0;
}
