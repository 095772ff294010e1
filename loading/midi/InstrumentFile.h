#pragma once
// One instrument file into an instrument: a RIFF WAVE file (extension
// "wav", any case) as one sample on all keys, anything else as a GUS patch.
// Used by the timidity.cfg reader and by the device's load-patch operation.
class CInstrument;
class CSong;
struct GusPatchOptions;

// 0 loaded, -1 failed.
int LoadInstrumentFile(CInstrument* instrument, const char* path, CSong* song, int amplification);
int LoadInstrumentFile(CInstrument* instrument, const char* path, CSong* song, int amplification,
                       const GusPatchOptions& options);
