#pragma once
// Gravis UltraSound patches (".pat"): every wave becomes a sample with its
// loop, volume envelope and release rate; the 128 keys are mapped onto the
// waves by frequency.
#include <cstddef>
#include <cstdint>

class CInstrument;
class CSong;

constexpr int GusHeaderBytes = 239;
constexpr int GusWaveHeaderBytes = 96;

// How the patch is mapped: melodic (every key) or as one drum note of a
// drum set, which plays its wave at the recorded pitch, once and without
// envelope.
struct GusPatchOptions {
  int drumNote = -1;  // -1 melodic; 0..127 fills only that key
  // 128 flags, the keys the song plays: only the waves that they play are
  // read; the other keys (a drum note not played) keep their steps and have
  // no sound. Null: every key.
  const uint8_t* keysUsed = nullptr;
};

// 0 loaded, -1 failed reading, -2 file not found. The path gets ".pat"
// when it has no extension.
int LoadGusPatch(CInstrument* instrument, const char* path, CSong* song, int amplification,
                 const GusPatchOptions& options = {});
// The patch already in memory (name is what the instrument is named after).
int ReadGusPatch(CInstrument* instrument, const uint8_t* data, size_t size, CSong* song, int amplification,
                 const GusPatchOptions& options = {});

// The envelope rate value v(r) = (r & 63) << (3 * (3 - (r >> 6))).
double GusRateValue(int r);
// |trunc(4 * difference / v(r))|, with 0.00001 in place of a v(r) of 0.
double GusRateTime(int r, int difference);
// Envelope positions (step 0x80000 at the MIDI envelope clock) that a stage
// of `difference` levels at rate byte r lasts: at least 1.
int32_t GusStagePositions(int r, int difference);
// The frequency, in thousandths of a hertz, of MIDI key 0..127.
double GusKeyFrequency(int key);
