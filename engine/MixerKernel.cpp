/*
 * Defines two mixer kernels, plain and interpolating, which differ in their routine tables and pan
 * tables but share one amplification path, plus the global choice of the current kernel.
 * ApplyAmplify finds or builds a 256 by 256 volume table for the requested value in a store that
 * is never emptied. It publishes that table atomically, then updates MixAmplify and MixGain to
 * match. Readers call ActiveMixVolumeTable, which falls back to a table built once at the default
 * amplification. Pan tables are computed at compile time, and ClipMixTo16 turns 32-bit mix sums
 * into 16-bit samples.
 */
#include "engine/MixerKernel.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

const MixerKernel PlainMixerKernel = {"Stereo 32bit Mixer",
                                      "dorvesta",
                                      1,
                                      2,
                                      32,
                                      SetMixAmplify,
                                      {nullptr, MixSkip, nullptr, nullptr, MixMono8, nullptr, MixMono16,
                                       nullptr, MixStereo8, nullptr, MixStereo16, nullptr},
                                      0};

const MixerKernel InterpolationMixerKernel = {
    "Stereo 32bit Interpolation Mixer",
    "dorvesta",
    1,
    2,
    32,
    SetMixAmplifyInterp,
    {nullptr, MixSkip, nullptr, nullptr, MixMono8Interp, nullptr, MixMono16Interp, nullptr, MixStereo8Interp,
     nullptr, MixStereo16Interp, nullptr},
    0};

// The kernel pointer starts on the plain kernel, and SelectMixerKernel ignores null, so it is
// never null.
std::atomic<const MixerKernel*> CurrentMixerKernel{&PlainMixerKernel};

void SelectMixerKernel(const MixerKernel* kernel) {
  if (kernel != nullptr) CurrentMixerKernel.store(kernel, std::memory_order_release);
}

std::atomic<double> MixAmplify{MixDefaultAmplify};
std::atomic<int32_t> MixGain{static_cast<int32_t>(65536 / MixDefaultAmplify)};

namespace {

// Index pan + 128 maps pans -128..127 onto entries 0..255.
constexpr MixPanTable MakePan(int (*gain)(int)) {
  MixPanTable t{};
  for (int pan = -128; pan < 128; ++pan) t.v[pan + 128] = gain(pan);
  return t;
}

MixVolumeTable* BuildTable(double amplify) {
  auto* t = new MixVolumeTable;
  const double scale = 65536.0 / amplify;
  for (int i = 0; i < 256; ++i) {
    // Row i is a volume and column j an 8-bit sample offset by 128; for example i = 2 and j = 130
    // give 2 * 2 * scale, and j = 128 always gives 0.
    for (int j = 0; j < 256; ++j) t->rows[i][j] = static_cast<int32_t>(i * (j - 128) * scale);
  }
  t->amplify = amplify;
  t->gain = static_cast<int32_t>(65536.0 / amplify);
  return t;
}

// Every table ever published stays alive: a render on another thread may
// still read the one it loaded. Tables are shared per amplification value.
struct TableStore {
  std::mutex lock;
  std::vector<const MixVolumeTable*> tables;
};
TableStore& Store() {
  // The store is allocated once and never deleted, so tables stay readable even during static
  // destruction.
  static TableStore* store = new TableStore;
  return *store;
}

const MixVolumeTable* InitialTable() {
  // A function-local static runs this lambda only once, even when the first calls come from
  // several threads, so the default table is built and stored a single time.
  static const MixVolumeTable* initial = [] {
    const MixVolumeTable* t = BuildTable(MixDefaultAmplify);
    TableStore& s = Store();
    std::lock_guard<std::mutex> hold(s.lock);
    s.tables.push_back(t);
    return t;
  }();
  return initial;
}

std::atomic<const MixVolumeTable*> activeTable{nullptr};

void ApplyAmplify(double amplify) {
  // NaN fails amplify > 0.0, so NaN, zero, negative and infinite values all leave every setting
  // unchanged.
  if (!(amplify > 0.0) || !std::isfinite(amplify)) return;  // -1.0 among them
  if (amplify < MixMinAmplify) amplify = MixMinAmplify;
  const MixVolumeTable* current = ActiveMixVolumeTable();
  // Returns early only when both the published table and MixAmplify already hold this value.
  if (amplify == current->amplify && amplify == MixAmplify.load()) return;
  const MixVolumeTable* chosen = nullptr;
  {
    TableStore& s = Store();
    std::lock_guard<std::mutex> hold(s.lock);
    for (const MixVolumeTable* t : s.tables) {
      // A match means no table was added for that value, so each amplification has at most one
      // table.
      if (t->amplify == amplify) chosen = t;
    }
    if (chosen == nullptr) {
      chosen = BuildTable(amplify);
      s.tables.push_back(chosen);
    }
  }
  // The table is published first, then the amplification and the gain derived from the same table.
  activeTable.store(chosen, std::memory_order_release);
  MixAmplify.store(amplify);
  MixGain.store(chosen->gain);
}

}  // namespace

// Left gain is full for negative pans and falls off on the right side: pan 0 gives 32512 left and
// 32640 right, pan 127 gives 0 left, and pan -128 gives 0 right.
constinit const MixPanTable MixPanLeft = MakePan([](int pan) { return pan < 0 ? 32640 : 32512 - 256 * pan; });
constinit const MixPanTable MixPanRight =
    MakePan([](int pan) { return pan < 0 ? 256 * (pan + 128) : 32640; });
// The same shape on a 0..255 scale: pan 127 gives left 0, pan -128 gives right 0.
constinit const MixPanTable MixPanLeftInterp = MakePan([](int pan) { return pan < 0 ? 255 : 254 - 2 * pan; });
constinit const MixPanTable MixPanRightInterp =
    MakePan([](int pan) { return pan < 0 ? 2 * (pan + 128) : 255; });

const MixVolumeTable* ActiveMixVolumeTable() {
  const MixVolumeTable* t = activeTable.load(std::memory_order_acquire);
  return t != nullptr ? t : InitialTable();
}

// Both setters keep the volume table, the gain and the amplification in
// step, so switching kernels never finds a table for another value.
void SetMixAmplify(double amplify) { ApplyAmplify(amplify); }
void SetMixAmplifyInterp(double amplify) { ApplyAmplify(amplify); }

namespace {
inline int16_t Clip(int32_t v) {
  // Sums at or beyond ±0x0FFFFFFF saturate; other values are scaled down by 8192, so 8192 gives 1.
  return v >= 0x0FFFFFFF ? 32767 : v <= -0x0FFFFFFF ? -32767 : static_cast<int16_t>(v >> 13);
}
}  // namespace

void ClipMixTo16(int16_t* dst, const int32_t* src, int count) {
  // Blocks are copied through locals: dst may overlap src (in place, ahead
  // of its source), and each block is read before any of it is written.
  constexpr int Block = 32;
  int32_t in[Block];
  int16_t outBlock[Block];
  int done = 0;
  // Whole blocks of 32 go through the local copies, and the loop below handles the remainder one
  // element at a time.
  for (; done + Block <= count; done += Block) {
    std::memcpy(in, src + done, sizeof in);
    for (int i = 0; i < Block; ++i) outBlock[i] = Clip(in[i]);
    std::memcpy(dst + done, outBlock, sizeof outBlock);
  }
  // Each element is read before its own slot is written, which keeps in-place use correct.
  for (; done < count; ++done) {
    const int32_t v = src[done];
    dst[done] = Clip(v);
  }
}

// True only for the four interpolating routines; all other routines, including MixSkip, give
// false.
bool MixFractionInHighHalf(MixRoutine routine) {
  return routine == MixMono8Interp || routine == MixMono16Interp || routine == MixStereo8Interp ||
         routine == MixStereo16Interp;
}
