#include "loading/midi/GusPatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/BoundedFile.h"
#include "base/FileBytes.h"
#include "base/TextHelpers.h"
#include "engine/sequencer/Envelope.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/midi/TimidityConfig.h"

namespace {

constexpr size_t MaxPatchBytes = size_t(64) << 20;
constexpr int MaxAmplification = 800;  // keeps the scaled sample products in range
// The MIDI reader's envelope clock (envelope tempo 16, base 1000): frames
// per envelope tick, and the 8 envelope positions of a tick at step 0x80000.
constexpr double FramesPerPosition = 2767.0 / 8.0;
constexpr int32_t MaxStagePositions = 6000;  // six stages stay below the 16-bit tick range

enum : int {
  Mode16Bit = 1,
  ModeUnsigned = 2,
  ModeLoop = 4,
  ModePingPong = 8,
  ModeSustain = 32,
  ModeEnvelope = 64,
};

struct Wave {
  uint64_t dataOffset = 0;
  uint32_t bytes = 0;
  int fractions = 0;
  int32_t loopStart = 0, loopEnd = 0;
  int rate = 0;
  uint32_t low = 0, high = 0, root = 0;
  uint8_t rates[6] = {}, offsets[6] = {};
  int modes = 0;
};

// Where a patch's bytes come from: the whole patch in memory, or the open
// file, read a piece at a time so that waves no key plays stay unread.
class PatchSource {
 public:
  virtual uint64_t Size() const = 0;
  // n bytes at offset; false on a short read.
  virtual bool ReadAt(uint64_t offset, uint8_t* out, size_t n) = 0;

 protected:
  ~PatchSource() = default;
};

class MemorySource final : public PatchSource {
 public:
  explicit MemorySource(const ByteView& file) : file_(file) {}
  uint64_t Size() const override { return file_.size; }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n) override {
    if (!file_.Has(size_t(offset), n)) return false;
    if (n) std::memcpy(out, file_.At(size_t(offset)), n);
    return true;
  }

 private:
  ByteView file_;
};

class FileSource final : public PatchSource {
 public:
  explicit FileSource(CBoundedFile& file) : file_(file) {}
  uint64_t Size() const override { return file_.Size(); }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n) override { return file_.ReadAt(offset, out, n); }

 private:
  CBoundedFile& file_;
};

// Reads and checks every wave header: false for a patch without waves, a
// short header or wave, or a root frequency of 0. The wave data is not
// read; it has to lie inside the patch.
bool ReadWaves(PatchSource& source, std::vector<Wave>& waves) {
  const uint64_t size = source.Size();
  uint8_t header[GusHeaderBytes];
  if (size < GusHeaderBytes || !source.ReadAt(0, header, sizeof header)) return false;
  const int count = int8_t(header[198]);
  if (count <= 0) return false;
  waves.reserve(size_t(count));
  uint64_t pos = GusHeaderBytes;
  for (int w = 0; w < count; ++w) {
    uint8_t h[GusWaveHeaderBytes];
    if (size - pos < GusWaveHeaderBytes || !source.ReadAt(pos, h, sizeof h)) return false;
    const ByteView file{h, sizeof h};
    Wave v;
    v.fractions = file.U8(7);
    v.bytes = file.U32(8);
    v.loopStart = int32_t(file.U32(12));
    v.loopEnd = int32_t(file.U32(16));
    v.rate = file.U16(20);
    v.low = file.U32(22);
    v.high = file.U32(26);
    v.root = file.U32(30);
    for (int i = 0; i < 6; ++i) {
      v.rates[i] = file.U8(37 + i);
      v.offsets[i] = file.U8(43 + i);
    }
    v.modes = file.U8(55);
    v.dataOffset = pos + GusWaveHeaderBytes;
    if (v.root == 0 || size - v.dataOffset < v.bytes) return false;
    pos = v.dataOffset + v.bytes;
    waves.push_back(v);
  }
  return true;
}

// The wave meant for a key of frequency f (thousandths of a hertz): the
// first whose range holds f, else the one whose root is nearest.
int ChooseWave(const std::vector<Wave>& waves, double f) {
  for (size_t w = 0; w < waves.size(); ++w)
    if (waves[w].low <= f && f <= waves[w].high) return int(w);
  int best = 0;
  double bestDistance = 0;
  for (size_t w = 0; w < waves.size(); ++w) {
    const double d = std::fabs(std::trunc(f - double(waves[w].root)));
    if (w == 0 || d < bestDistance) {
      best = int(w);
      bestDistance = d;
    }
  }
  return best;
}

int32_t ClampStep(double v) {
  if (!(v >= 0)) return 0;
  return v >= double(INT32_MAX) ? INT32_MAX : int32_t(v);
}

// The 16.16 step that plays a wave at frequency f.
int32_t WaveStep(const Wave& w, double f) {
  return ClampStep(double(w.rate) * f / (double(w.root) * 44100.0) * 65536.0);
}

// The fade drop per envelope tick (8 positions) of a volume ramp at rate
// byte r, which moves v(r) / 8192 levels per output frame; a fade level is
// a level times 256. A ramp that never moves falls back to `otherwise`.
int32_t KeyOffRate(int r, int32_t otherwise) {
  const double v = GusRateValue(r);
  if (v <= 0) return otherwise > 0 ? otherwise : SampleDefaultReleaseRate;
  return std::max<int32_t>(1, int32_t(v / 8192.0 * 8.0 * FramesPerPosition * 256.0));
}

// The volume envelope of a wave. With the sustain bit the note holds at
// point 2 (the end of the decay) until key off and then runs through the
// release stages 3 to 5; without it, it runs through every stage to 0.
void BuildEnvelope(const Wave& w, CSample* sample) {
  CEnvelope env;
  env.Allocate(6, 1);
  env.step = 0x80000;
  const bool sustain = w.modes & ModeSustain;
  int32_t position = 0;
  env.AddPoint(0, w.offsets[0]);
  for (int p = 1; p < 6; ++p) {
    const int value = (p == 5 && !sustain) ? 0 : w.offsets[p];
    const int from = p == 5 && !sustain ? w.offsets[4] : w.offsets[p - 1];
    position += GusStagePositions(w.rates[p], std::abs(value - from));
    env.AddPoint(position, value);
    if (p == 2 && sustain) env.AddSegment(EnvSegSustain, position, position);
  }
  sample->releaseRate = int32_t(32 * GusRateValue(w.rates[4]));
  if (sustain) {
    // A key off before the hold releases from the level reached, as the
    // patch hardware does, at the speed of the first release stage.
    sample->releaseMode = SampleReleaseFromLevel;
    sample->keyOffRate = KeyOffRate(w.rates[3], sample->releaseRate);
  }
  sample->VolumeEnvelope().CopyFrom(env);
}

struct WaveData {
  PatchSource* source;
  uint64_t offset;
};

bool ReadWaveData(void* context, uint8_t* block, size_t bytes) {
  const WaveData& d = *static_cast<const WaveData*>(context);
  return d.source->ReadAt(d.offset, block, bytes);
}

// One wave into a new sample of the song, its data read straight into the
// sample's own block; its index or -1.
int LoadWave(PatchSource& source, const Wave& w, CSong* song, int amplification, bool drum) {
  const int s = song->AllocSample();
  if (s < 0) return -1;
  CSample* sample = song->GetSample(s);
  if (!sample) return -1;
  const bool wide = w.modes & Mode16Bit;
  sample->loopMode = LoopNone;
  if (w.modes & ModeLoop) sample->loopMode = LoopForward;
  if (w.modes & ModePingPong) sample->loopMode = LoopPingPong;
  // A drum note plays its wave once, as it was recorded.
  if (drum) sample->loopMode = LoopNone;
  sample->loopStart = wide ? w.loopStart / 2 : w.loopStart;
  sample->loopEnd = wide ? w.loopEnd / 2 : w.loopEnd;
  sample->loopStartFrac = uint32_t(w.fractions & 15) << 28;
  sample->loopEndFrac = uint32_t(w.fractions >> 4) << 28;
  sample->channelVolume = -1;
  sample->releaseRate = 0;
  sample->fineTune = 0;
  sample->pitchMode = PitchLinear;
  const int amp = std::clamp(amplification, 0, MaxAmplification);
  const int isSigned = (w.modes & ModeUnsigned) ? 0 : 1;
  WaveData from{&source, w.dataOffset};
  const int32_t frames = int32_t(wide ? w.bytes / 2 : w.bytes);
  if (sample->FillData(frames, wide ? 2 : 1, 1, 60, w.rate, amp, isSigned, ReadWaveData, &from) != 0)
    return -1;
  sample->releaseRate = int32_t(16 * GusRateValue(w.rates[5]));
  if ((w.modes & ModeEnvelope) && !drum) BuildEnvelope(w, sample);
  // Every key plays at its own frequency against the wave's root
  // frequency (the step of the rate table alone would ignore the root).
  for (int key = 0; key < 128; ++key) sample->steps[key] = WaveStep(w, 2.0 * GusKeyFrequency(key));
  return s;
}

}  // namespace

double GusRateValue(int r) {
  r &= 0xFF;
  return double((r & 63) << (3 * (3 - (r >> 6))));
}

double GusRateTime(int r, int difference) {
  double v = GusRateValue(r);
  if (v == 0) v = 0.00001;
  return std::fabs(std::trunc(4.0 * difference / v));
}

int32_t GusStagePositions(int r, int difference) {
  // The patch's volume ramp moves v(r) / 8192 levels per output frame.
  double v = GusRateValue(r);
  if (v == 0) return difference == 0 ? 1 : MaxStagePositions;
  const double positions = std::fabs(double(difference)) * 8192.0 / v / FramesPerPosition;
  if (positions >= MaxStagePositions) return MaxStagePositions;
  return std::max<int32_t>(1, int32_t(std::lround(positions)));
}

double GusKeyFrequency(int key) {
  const float e = float(key) * (1.0f / 12.0f);
  return 4086.0 * std::pow(2.0, double(e));
}

namespace {

// Gives the sample of wave w (read for a drum note or not): its index, or
// -1 when it cannot be read.
template <typename WaveLoader>
int BuildInstrument(CInstrument* instrument, const std::vector<Wave>& waves, const GusPatchOptions& options,
                    WaveLoader&& loadWave) {
  const int drumNote = options.drumNote;
  if (drumNote >= 0) {
    if (drumNote > 127) return -1;
    const size_t chosen = size_t(ChooseWave(waves, 2.0 * GusKeyFrequency(drumNote)));
    const Wave& w = waves[chosen];
    const int32_t step = WaveStep(w, double(w.root));
    if (options.keysUsed && !options.keysUsed[drumNote]) {
      instrument->keys[drumNote] = {KeyKindEmpty | KeyFixedStep, step, -1};
    } else {
      const int s = loadWave(chosen, true);
      if (s < 0) return -1;
      instrument->keys[drumNote] = {KeyKindSample | KeyFixedStep, step, s};
    }
  } else if (waves.size() == 1) {
    // A key that the song never plays has no sound; its step stays for a
    // transposed key that looks it up.
    bool wanted = !options.keysUsed;
    for (int key = 0; key < 128 && !wanted; ++key) wanted = options.keysUsed[key] != 0;
    if (wanted) {
      const int s = loadWave(0, false);
      if (s < 0) return -1;
      char name[32];
      std::memcpy(name, instrument->name, sizeof name);
      instrument->MapSample(s, -1, -1);
      std::memcpy(instrument->name, name, sizeof name);
    } else {
      for (int key = 0; key < 128; ++key) instrument->keys[key] = {KeyKindEmpty, key, -1};
    }
  } else {
    int choice[128];
    std::vector<int> index(waves.size(), -1);
    for (int key = 0; key < 128; ++key) {
      choice[key] = ChooseWave(waves, 2.0 * GusKeyFrequency(key));
      if (!options.keysUsed || options.keysUsed[key]) index[size_t(choice[key])] = 0;
    }
    for (size_t w = 0; w < waves.size(); ++w) {
      if (index[w] < 0) continue;  // no wanted key plays it
      index[w] = loadWave(w, false);
      if (index[w] < 0) return -1;
    }
    for (int key = 0; key < 128; ++key) {
      const size_t w = size_t(choice[key]);
      const int32_t step = WaveStep(waves[w], 2.0 * GusKeyFrequency(key));
      instrument->keys[key] = index[w] >= 0 ? KeyMapEntry{KeyKindSample | KeyFixedStep, step, index[w]}
                                            : KeyMapEntry{KeyKindEmpty | KeyFixedStep, step, -1};
    }
  }
  instrument->inUse = 1;
  instrument->kind = InstrumentNormal;
  return 0;
}

}  // namespace

struct GusPatchCache::Patch {
  int result = 0;  // 0 read; else what LoadGusPatch answers for it
  std::vector<Wave> waves;
  // The samples made of its waves: (wave, amplification, drum) to index.
  std::map<std::tuple<size_t, int, bool>, int> samples;
};

GusPatchCache::GusPatchCache() = default;
GusPatchCache::~GusPatchCache() = default;
std::unique_ptr<GusPatchCache::Patch>& GusPatchCache::Slot(const std::string& path) { return patches_[path]; }

int ReadGusPatch(CInstrument* instrument, const uint8_t* data, size_t size, CSong* song, int amplification,
                 const GusPatchOptions& options) {
  if (!instrument || !song) return -1;
  MemorySource source{ByteView{data, size}};
  std::vector<Wave> waves;
  if (!ReadWaves(source, waves)) return -1;
  return BuildInstrument(instrument, waves, options, [&](size_t w, bool drum) {
    return LoadWave(source, waves[w], song, amplification, drum);
  });
}

int LoadGusPatch(CInstrument* instrument, const char* path, CSong* song, int amplification,
                 const GusPatchOptions& options) {
  if (!instrument || !path || !song) return -1;
  if (options.drumNote < 0) {
    size_t i = 0;
    for (; i < 31 && path[i]; ++i) instrument->name[i] = char(std::toupper((unsigned char)path[i]));
    std::memset(instrument->name + i, 0, sizeof instrument->name - i);
  }
  if (song->midiMode) {
    // Every key sends its own MIDI note; the instrument is taken, so the
    // next program gets a record of its own.
    if (options.drumNote >= 0 && options.drumNote < 128)
      instrument->keys[options.drumNote] = {KeyKindMidi, options.drumNote, 0};
    else
      for (int key = 0; key < 128; ++key) instrument->keys[key] = {KeyKindMidi, key, 0};
    instrument->inUse = 1;
    return 0;
  }
  std::string file = path;
  if (!*GetExtension(path)) file += ".pat";
  // A patch seen before in this load answers as it did, and its samples
  // are shared: the file is not opened again unless a wave is still unread.
  GusPatchCache::Patch scratch;
  GusPatchCache::Patch* patch = &scratch;
  if (options.cache) {
    std::unique_ptr<GusPatchCache::Patch>& entry = options.cache->Slot(file);
    if (entry) {
      if (entry->result != 0) return entry->result;
    } else {
      entry = std::make_unique<GusPatchCache::Patch>();
      entry->result = -1;  // until its headers have been read
    }
    patch = entry.get();
  }
  CBoundedFile opened;
  FileSource source{opened};
  if (patch->waves.empty()) {
    if (!opened.Open(file.c_str(), MaxPatchBytes)) return patch->result = opened.NotFound() ? -2 : -1;
    if (!ReadWaves(source, patch->waves)) return patch->result = -1;
    patch->result = 0;
  }
  const int amp = std::clamp(amplification, 0, MaxAmplification);
  return BuildInstrument(instrument, patch->waves, options, [&](size_t w, bool drum) {
    int& s = patch->samples.try_emplace({w, amp, drum}, -1).first->second;
    if (s >= 0) return s;
    if (!opened.IsOpen() && !opened.Open(file.c_str(), MaxPatchBytes)) return -1;
    return s = LoadWave(source, patch->waves[w], song, amp, drum);
  });
}
