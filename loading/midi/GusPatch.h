#pragma once
// Gravis UltraSound patches (".pat"): every wave becomes a sample with its
// loop, volume envelope and release rate; the 128 keys are mapped onto the
// waves by frequency.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CInstrument;
class CSong;

constexpr int GusHeaderBytes = 239;
constexpr int GusWaveHeaderBytes = 96;

// The patches read during one song's load (the configuration reader keeps
// one): a patch named again answers as it did the first time, and
// instruments made of the same waves at the same amplification share their
// samples, so that each file is read once.
class GusPatchCache {
 public:
  GusPatchCache();
  ~GusPatchCache();
  GusPatchCache(const GusPatchCache&) = delete;
  GusPatchCache& operator=(const GusPatchCache&) = delete;

  struct Patch;
  // The entry of the path opened (empty the first time).
  std::unique_ptr<Patch>& Slot(const std::string& path);

 private:
  std::unordered_map<std::string, std::unique_ptr<Patch>> patches_;
};

// How the patch is mapped: melodic (every key) or as one drum note of a
// drum set, which plays its wave at the recorded pitch, once and without
// envelope.
struct GusPatchOptions {
  int drumNote = -1;  // -1 melodic; 0..127 fills only that key
  // 128 flags, the keys the song plays: only the waves that they play are
  // read; the other keys (a drum note not played) keep their steps and have
  // no sound. Null: every key.
  const uint8_t* keysUsed = nullptr;
  GusPatchCache* cache = nullptr;  // null: the file is read for this load alone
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
