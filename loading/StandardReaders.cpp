#include "loading/StandardReaders.h"

#include "engine/devices/SoundDevice.h"
#include "loading/it/ItReader.h"
#include "loading/midi/InstrumentFile.h"
#include "loading/midi/MidReader.h"
#include "loading/mod/ModReader.h"
#include "loading/s3m/S3mReader.h"
#include "loading/xm/XmReader.h"

int BindStandardReaders() {
  // The device's load-patch operation reads instrument files with the MIDI
  // reader's patch and WAVE loader.
  SetInstrumentFileLoader(&LoadInstrumentFile);
  return BindModReader() + BindS3mReader() + BindXmReader() + BindItReader() + BindMidReader();
}
