#pragma once
// Engine-side settings of the sound devices (the interface itself, with its
// slot order, is include/CSoundDevice.h).
#include <cstdint>

#include "CSoundDevice.h"

class CInstrument;
class CSong;

// The instrument-file reader behind the load-patch operation (slot 35):
// (instrument, path, song, amplification) -> 0 loaded, -1 failed. Until one
// is set the operation fails with -1.
using InstrumentFileLoader = int (*)(CInstrument* instrument, const char* path, CSong* song,
                                     int amplification);
void SetInstrumentFileLoader(InstrumentFileLoader loader);

// The settings' mixingamp: slot 48 divides every amplification by it.
// Values that are not positive and finite are ignored.
void SetDeviceMixingAmp(double mixingAmp);
double GetDeviceMixingAmp();
