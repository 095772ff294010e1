#pragma once
// The mixing kernels: per-frame loops that add one voice's sample data,
// scaled by its volume and panned, into a 32-bit stereo block, and the
// conversion of that block to 16 bits. A kernel is a constant record; the
// current one is published as one atomic pointer so the rendering thread
// never sees a half-copied routine table.
#include <atomic>
#include <cstdint>

struct VoiceRecord;

// Adds frames frames of voice's sample (data = the sample's data) into out
// and stores the advanced position in the voice. frames <= 0 does nothing.
typedef void (*MixRoutine)(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume,
                           int pan);

enum MixRoutineSlot : int {
  MixSlotSkip = 1,
  MixSlotMono8 = 4,
  MixSlotMono16 = 6,
  MixSlotStereo8 = 8,
  MixSlotStereo16 = 10,
  MixRoutineCount = 12,
};

struct MixerKernel {
  char name[68];
  char author[64];
  int32_t version;   // 1
  int32_t channels;  // output channels, 2
  int32_t bits;      // output bits, 32
  void (*setAmplify)(double amplify);
  MixRoutine routines[MixRoutineCount];
  int32_t reserved;
};

// The two kernels. Their routine tables hold the form of the routines
// chosen at start-up (SelectMixForm below).
extern MixerKernel PlainMixerKernel;          // "Stereo 32bit Mixer"
extern MixerKernel InterpolationMixerKernel;  // "Stereo 32bit Interpolation Mixer"

// The kernel WaveMixer renders with and the wave output takes its format
// from; the plain kernel until one is selected.
extern std::atomic<const MixerKernel*> CurrentMixerKernel;
void SelectMixerKernel(const MixerKernel* kernel);

// The amplification last set (about 8 x the song's amplification) and
// trunc(65536 / MixAmplify); plug-ins read both through the host services.
extern std::atomic<double> MixAmplify;
extern std::atomic<int32_t> MixGain;
constexpr double MixDefaultAmplify = 8.0;  // amplification 1.0
constexpr double MixMinAmplify = 1.0;      // louder would overflow one voice's 32-bit product

// Set the amplification of both kernels: values that are not positive and
// finite, or equal to the current one, are ignored; values below
// MixMinAmplify count as MixMinAmplify. A new volume table is built aside
// and then published: at once by SetMixAmplify, by SetMixAmplifyInterp only
// when the plain kernel is selected or asks for it (ActiveMixVolumeTable).
void SetMixAmplify(double amplify);
void SetMixAmplifyInterp(double amplify);

// The plain kernel's volume table for the current amplification:
// rows[i][b] = trunc(i * (b - 128) * (65536 / amplify)). Never freed while
// the program runs. A row is filled when it is first asked for: a song uses
// a few of the 256, and the pages of the others are never touched.
//
// For the whole-number amplifications songs get (1 to 64) a row can also be
// computed, which lets a vector form multiply instead of looking up: with
// s = b - 128, rows[i][b] = s * q + sign(s) * ((|s| * rm) >> 20), where
// q = (i << 16) / A, rm = ((i << 16) % A) * ((1 << 20) / A + 1), A = the
// amplification (the second term is trunc(|s| * ((i << 16) % A) / A)). The
// rounding of the double product can make an entry differ from that (A = 49
// does), so each row is checked against it when filled: `computable`.
struct MixRowFactors {
  int32_t q, rm;
};
struct alignas(1024) MixVolumeTable {
  int32_t rows[256][256];  // read through MixVolumeRow
  double amplify;
  int32_t gain;     // trunc(65536 / amplify)
  int32_t divisor;  // the amplification when a whole number from 1 to 64, else 0
  std::atomic<bool> filled[256];
  // Set with the row, before `filled`.
  bool computable[256];
  MixRowFactors factors[256];
};
const MixVolumeTable* ActiveMixVolumeTable();
// Row i (0 to 255) of table, filled on first use (by any thread).
const int32_t* FillMixVolumeRow(const MixVolumeTable* table, int i);
inline const int32_t* MixVolumeRow(const MixVolumeTable* table, int i) {
  return table->filled[i].load(std::memory_order_acquire) ? table->rows[i] : FillMixVolumeRow(table, i);
}

// Pan gains for pan -128..127 (index pan + 128).
struct MixPanTable {
  int32_t v[256];
};
extern const MixPanTable MixPanLeft;  // plain kernel
extern const MixPanTable MixPanRight;
extern const MixPanTable MixPanLeftInterp;  // interpolating kernel
extern const MixPanTable MixPanRightInterp;

// 32-bit mix values to 16-bit samples; dst may lie at or before src in the
// same buffer (the conversion runs in place, ahead of its source). Runs the
// chosen form; ClipMixTo16Scalar is the reference.
void ClipMixTo16(int16_t* dst, const int32_t* src, int count);
void ClipMixTo16Scalar(int16_t* dst, const int32_t* src, int count);
// How many of count 16-bit samples stand at full scale (32767, -32767 or
// -32768): those the clip cut or met exactly.
int64_t CountFullScale(const int16_t* samples, int count);

// The routines below are the scalar reference. The vector forms compute the
// same integer arithmetic for lanes of consecutive frames and give the same
// output, frame for frame. At start-up both kernels and ClipMixTo16 take
// the best form the processor runs, or the one the environment variable
// TOLV_MIXFORM names (for comparisons).
enum MixForm : int { MixFormScalar, MixFormSse2, MixFormAvx2, MixFormCount };
const char* MixFormName(MixForm form);  // "scalar", "sse2", "avx2"
bool MixFormAvailable(MixForm form);    // built in and run by this processor
MixForm BestMixForm();
MixForm CurrentMixForm();
// Points both kernels' routine tables and ClipMixTo16 at the form's
// routines (a form that is not available is ignored). For start-up and
// tests: a render running meanwhile finds each routine either old or new.
void SelectMixForm(MixForm form);
// One routine (slot 1 to 10 of the table) or the clip of a form; null when
// the form is not available.
MixRoutine MixFormRoutine(MixForm form, bool interpolating, int slot);
using ClipRoutine = void (*)(int16_t* dst, const int32_t* src, int count);
ClipRoutine MixFormClip(MixForm form);

// The routines. The plain ones and MixSkip keep the position's fraction in
// the low 16 bits of sampleFrac, the interpolating ones in the high 16 bits.
void MixSkip(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan);
void MixMono8(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan);
void MixMono16(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan);
void MixStereo8(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan);
void MixStereo16(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan);
void MixMono8Interp(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan);
void MixMono16Interp(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan);
void MixStereo8Interp(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan);
void MixStereo16Interp(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume,
                       int pan);

// At most this many frames per routine call.
constexpr int MixMaxFrames = 65535;
