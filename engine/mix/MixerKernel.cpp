#include "engine/mix/MixerKernel.h"

#include "engine/mix/MixerKernelForms.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// Constant-initialised with the scalar routines, so they work before the
// form is chosen.
constinit MixerKernel PlainMixerKernel = {"Stereo 32bit Mixer",
                                          "dorvesta",
                                          1,
                                          2,
                                          32,
                                          SetMixAmplify,
                                          {nullptr, MixSkip, nullptr, nullptr, MixMono8, nullptr, MixMono16,
                                           nullptr, MixStereo8, nullptr, MixStereo16, nullptr},
                                          0};

constinit MixerKernel InterpolationMixerKernel = {
    "Stereo 32bit Interpolation Mixer",
    "dorvesta",
    1,
    2,
    32,
    SetMixAmplifyInterp,
    {nullptr, MixSkip, nullptr, nullptr, MixMono8Interp, nullptr, MixMono16Interp, nullptr, MixStereo8Interp,
     nullptr, MixStereo16Interp, nullptr},
    0};

std::atomic<const MixerKernel*> CurrentMixerKernel{&PlainMixerKernel};

namespace {
void BuildPendingTable();
std::atomic<bool> tablePending{false};
}  // namespace

void SelectMixerKernel(const MixerKernel* kernel) {
  if (kernel == nullptr) return;
  // The plain kernel finds its table ready.
  if (kernel == &PlainMixerKernel && tablePending.load(std::memory_order_acquire)) BuildPendingTable();
  CurrentMixerKernel.store(kernel, std::memory_order_release);
}

std::atomic<double> MixAmplify{MixDefaultAmplify};
std::atomic<int32_t> MixGain{static_cast<int32_t>(65536 / MixDefaultAmplify)};

namespace {

constexpr MixPanTable MakePan(int (*gain)(int)) {
  MixPanTable t{};
  for (int pan = -128; pan < 128; ++pan) t.v[pan + 128] = gain(pan);
  return t;
}

// The rows are left to MixVolumeRow.
MixVolumeTable* BuildTable(double amplify) {
  auto* t = new MixVolumeTable;
  t->amplify = amplify;
  t->gain = static_cast<int32_t>(65536.0 / amplify);
  t->divisor = amplify >= 1.0 && amplify <= 64.0 && amplify == std::floor(amplify) ? int32_t(amplify) : 0;
  return t;
}

// Every table ever published stays alive: a render on another thread may
// still read the one it loaded. Tables are shared per amplification value.
struct TableStore {
  std::mutex lock;
  std::vector<const MixVolumeTable*> tables;
};
TableStore& Store() {
  static TableStore* store = new TableStore;
  return *store;
}

std::atomic<const MixVolumeTable*> initialTable{nullptr};

const MixVolumeTable* InitialTable() {
  static const MixVolumeTable* initial = [] {
    const MixVolumeTable* t = BuildTable(MixDefaultAmplify);
    TableStore& s = Store();
    std::lock_guard<std::mutex> hold(s.lock);
    s.tables.push_back(t);
    initialTable.store(t, std::memory_order_release);
    return t;
  }();
  return initial;
}

std::atomic<const MixVolumeTable*> activeTable{nullptr};
// The interpolating kernel needs only the gain: its setter leaves a new
// value's table (256 KB) to be built when the plain kernel is selected or
// first asks for it. Guarded by the store's lock.
double pendingAmplify = 0.0;

// The table of amplify, built when there is none and build is set (the
// store's lock held).
const MixVolumeTable* TableFor(TableStore& s, double amplify, bool build) {
  const MixVolumeTable* chosen = nullptr;
  for (const MixVolumeTable* t : s.tables) {
    if (t->amplify == amplify) chosen = t;
  }
  if (chosen == nullptr && build) {
    chosen = BuildTable(amplify);
    s.tables.push_back(chosen);
  }
  return chosen;
}

void ApplyAmplify(double amplify, bool buildNow) {
  if (!(amplify > 0.0) || !std::isfinite(amplify)) return;  // -1.0 among them
  if (amplify < MixMinAmplify) amplify = MixMinAmplify;
  TableStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  // The initial table is built only when a render needs it before any
  // amplification is set.
  const bool pending = tablePending.load(std::memory_order_acquire);
  const MixVolumeTable* current = activeTable.load(std::memory_order_acquire);
  if (current == nullptr) current = initialTable.load(std::memory_order_acquire);
  const bool sameTable =
      pending ? amplify == pendingAmplify && !buildNow : current != nullptr && amplify == current->amplify;
  if (sameTable && amplify == MixAmplify.load()) return;
  const MixVolumeTable* chosen = TableFor(s, amplify, buildNow);
  if (chosen != nullptr) {
    activeTable.store(chosen, std::memory_order_release);
    tablePending.store(false, std::memory_order_release);
  } else {
    pendingAmplify = amplify;
    tablePending.store(true, std::memory_order_release);
  }
  MixAmplify.store(amplify);
  MixGain.store(static_cast<int32_t>(65536.0 / amplify));
}

void BuildPendingTable() {
  TableStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!tablePending.load(std::memory_order_acquire)) return;
  activeTable.store(TableFor(s, pendingAmplify, true), std::memory_order_release);
  tablePending.store(false, std::memory_order_release);
}

}  // namespace

constinit const MixPanTable MixPanLeft = MakePan([](int pan) { return pan < 0 ? 32640 : 32512 - 256 * pan; });
constinit const MixPanTable MixPanRight =
    MakePan([](int pan) { return pan < 0 ? 256 * (pan + 128) : 32640; });
constinit const MixPanTable MixPanLeftInterp = MakePan([](int pan) { return pan < 0 ? 255 : 254 - 2 * pan; });
constinit const MixPanTable MixPanRightInterp =
    MakePan([](int pan) { return pan < 0 ? 2 * (pan + 128) : 255; });

const int32_t* FillMixVolumeRow(const MixVolumeTable* table, int i) {
  // Rows are filled one at a time, and a row only once.
  static std::mutex filling;
  std::lock_guard<std::mutex> hold(filling);
  if (!table->filled[i].load(std::memory_order_relaxed)) {
    // Tables are made writable by BuildTable and only handed out const.
    MixVolumeTable* t = const_cast<MixVolumeTable*>(table);
    int32_t* row = t->rows[i];
    const double scale = 65536.0 / table->amplify;
    for (int j = 0; j < 256; ++j) row[j] = static_cast<int32_t>(i * (j - 128) * scale);
    const int64_t a = table->divisor;
    bool computable = a > 0;
    MixRowFactors f{0, 0};
    if (computable) {
      const int64_t k = int64_t(i) << 16;
      f = {static_cast<int32_t>(k / a), static_cast<int32_t>((k % a) * ((1 << 20) / a + 1))};
      for (int j = 0; j < 256 && computable; ++j) {
        const int64_t s = j - 128, part = ((s < 0 ? -s : s) * f.rm) >> 20;
        computable = s * f.q + (s < 0 ? -part : part) == row[j];
      }
    }
    t->factors[i] = f;
    t->computable[i] = computable;
    t->filled[i].store(true, std::memory_order_release);
  }
  return table->rows[i];
}

const MixVolumeTable* ActiveMixVolumeTable() {
  if (tablePending.load(std::memory_order_acquire)) BuildPendingTable();
  const MixVolumeTable* t = activeTable.load(std::memory_order_acquire);
  return t != nullptr ? t : InitialTable();
}

// Both setters keep the gain and the amplification in step with the table
// the plain kernel reads (built at once, or on its first use).
void SetMixAmplify(double amplify) { ApplyAmplify(amplify, true); }
void SetMixAmplifyInterp(double amplify) { ApplyAmplify(amplify, false); }

namespace {
inline int16_t Clip(int32_t v) {
  return v >= 0x0FFFFFFF ? 32767 : v <= -0x0FFFFFFF ? -32767 : static_cast<int16_t>(v >> 13);
}
}  // namespace

void ClipMixTo16Scalar(int16_t* dst, const int32_t* src, int count) {
  // Blocks are copied through locals: dst may overlap src (in place, ahead
  // of its source), and each block is read before any of it is written.
  constexpr int Block = 32;
  int32_t in[Block];
  int16_t outBlock[Block];
  int done = 0;
  for (; done + Block <= count; done += Block) {
    std::memcpy(in, src + done, sizeof in);
    for (int i = 0; i < Block; ++i) outBlock[i] = Clip(in[i]);
    std::memcpy(dst + done, outBlock, sizeof outBlock);
  }
  for (; done < count; ++done) {
    const int32_t v = src[done];
    dst[done] = Clip(v);
  }
}

namespace {

int64_t CountFullScaleFrom(const int16_t* samples, int i, int count) {
  int64_t total = 0;
  for (; i < count; ++i) total += samples[i] >= 32767 || samples[i] <= -32767;
  return total;
}

#if defined(__x86_64__)
// Most blocks hold no sample at full scale: their largest and smallest
// sample, found a vector at a time, say so; the others are counted one by
// one.
__attribute__((target("avx2"))) int64_t CountFullScaleAvx2(const int16_t* samples, int count) {
  __m256i high = _mm256_set1_epi16(-32768), low = _mm256_set1_epi16(32767);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i));
    high = _mm256_max_epi16(high, v);
    low = _mm256_min_epi16(low, v);
  }
  alignas(32) int16_t h[16], l[16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(h), high);
  _mm256_store_si256(reinterpret_cast<__m256i*>(l), low);
  for (int k = 0; k < 16; ++k)
    if (h[k] >= 32767 || l[k] <= -32767) return CountFullScaleFrom(samples, 0, count);
  return CountFullScaleFrom(samples, i, count);
}

int64_t CountFullScaleSse2(const int16_t* samples, int count) {
  __m128i high = _mm_set1_epi16(-32768), low = _mm_set1_epi16(32767);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
    high = _mm_max_epi16(high, v);
    low = _mm_min_epi16(low, v);
  }
  alignas(16) int16_t h[8], l[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(h), high);
  _mm_store_si128(reinterpret_cast<__m128i*>(l), low);
  for (int k = 0; k < 8; ++k)
    if (h[k] >= 32767 || l[k] <= -32767) return CountFullScaleFrom(samples, 0, count);
  return CountFullScaleFrom(samples, i, count);
}
#endif

}  // namespace

int64_t CountFullScale(const int16_t* samples, int count) {
#if defined(__x86_64__)
  static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return avx2 ? CountFullScaleAvx2(samples, count) : CountFullScaleSse2(samples, count);
#else
  return CountFullScaleFrom(samples, 0, count);
#endif
}

// ---- Forms ----

namespace {

const mixform::FormTable kScalarForm = {
    {nullptr, MixSkip, nullptr, nullptr, MixMono8, nullptr, MixMono16, nullptr, MixStereo8, nullptr,
     MixStereo16, nullptr},
    {nullptr, MixSkip, nullptr, nullptr, MixMono8Interp, nullptr, MixMono16Interp, nullptr, MixStereo8Interp,
     nullptr, MixStereo16Interp, nullptr},
    ClipMixTo16Scalar};

const mixform::FormTable* FormTable(MixForm form) {
  // Asked once: the processor does not change while the program runs.
  static const mixform::FormTable* const tables[MixFormCount] = {&kScalarForm, mixform::Sse2Table(),
                                                                 mixform::Avx2Table()};
  return form >= 0 && form < MixFormCount ? tables[form] : nullptr;
}

std::atomic<int> currentForm{MixFormScalar};
std::atomic<ClipRoutine> currentClip{ClipMixTo16Scalar};

// The best form, chosen before main runs; TOLV_MIXFORM (a form's name)
// picks another one that the processor runs, for comparisons.
MixForm StartForm() {
  const char* wanted = std::getenv("TOLV_MIXFORM");
  for (int f = 0; wanted && f < MixFormCount; ++f)
    if (std::strcmp(wanted, MixFormName(MixForm(f))) == 0 && MixFormAvailable(MixForm(f))) return MixForm(f);
  return BestMixForm();
}
const bool formChosen = (SelectMixForm(StartForm()), true);

}  // namespace

const char* MixFormName(MixForm form) {
  static const char* const names[MixFormCount] = {"scalar", "sse2", "avx2"};
  return form >= 0 && form < MixFormCount ? names[form] : "none";
}

bool MixFormAvailable(MixForm form) { return FormTable(form) != nullptr; }

MixForm BestMixForm() {
  for (int f = MixFormCount - 1; f > MixFormScalar; --f)
    if (MixFormAvailable(MixForm(f))) return MixForm(f);
  return MixFormScalar;
}

MixForm CurrentMixForm() { return MixForm(currentForm.load()); }

void SelectMixForm(MixForm form) {
  const mixform::FormTable* t = FormTable(form);
  if (t == nullptr) return;
  for (int slot = 0; slot < MixRoutineCount; ++slot) {
    __atomic_store_n(&PlainMixerKernel.routines[slot], t->plain[slot], __ATOMIC_RELEASE);
    __atomic_store_n(&InterpolationMixerKernel.routines[slot], t->interp[slot], __ATOMIC_RELEASE);
  }
  currentClip.store(t->clip);
  currentForm.store(form);
}

MixRoutine MixFormRoutine(MixForm form, bool interpolating, int slot) {
  const mixform::FormTable* t = FormTable(form);
  if (t == nullptr || slot < 0 || slot >= MixRoutineCount) return nullptr;
  return interpolating ? t->interp[slot] : t->plain[slot];
}

ClipRoutine MixFormClip(MixForm form) {
  const mixform::FormTable* t = FormTable(form);
  return t ? t->clip : nullptr;
}

void ClipMixTo16(int16_t* dst, const int32_t* src, int count) {
  currentClip.load(std::memory_order_relaxed)(dst, src, count);
}
