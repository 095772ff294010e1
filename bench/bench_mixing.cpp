// Speed of the mixing kernels: every routine in every form (forms the
// processor lacks are skipped), the plain mono routines in calls of a tick
// or less, the per-frame reference the tests compare them with,
// WaveMixerRender over a typical mix of voices, the 16-bit clip, and whole
// song renders with 8 and 32 voices. Rates are reported as voice-frames per
// second (one voice mixed into one frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/mix/MixerKernel.h"
#include "engine/mix/WaveMixer.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"
#include "tests/engine/mix/MixReference.h"

namespace {

constexpr int kFrames = 1024;           // frames per routine call
constexpr int kSampleFrames = 1 << 16;  // enough for kFrames at steps below 64
constexpr int32_t kStep = 0x15F3B;      // about 1.37 frames per output frame
constexpr int32_t kSlowStep = 0x5F3B;   // about 0.37: a sample played below its rate
constexpr int32_t kFastStep = 0x29E35;  // about 2.62: a high note (the interpolating forms gather)

struct Data {
  std::vector<uint8_t> bytes;
  explicit Data(int bytesPerFrame) : bytes(size_t(kSampleFrames + 2) * bytesPerFrame) {
    std::mt19937 rng(1);
    for (auto& b : bytes) b = uint8_t(rng());
  }
};

const Data& DataFor(int bytesPerFrame) {
  static const Data d1(1), d2(2), d4(4);
  return bytesPerFrame == 1 ? d1 : bytesPerFrame == 2 ? d2 : d4;
}

void VoiceFrames(benchmark::State& state, int64_t perIteration) {
  state.counters["voice_frames/s"] =
      benchmark::Counter(double(state.iterations()) * double(perIteration), benchmark::Counter::kIsRate);
}

void BM_Routine(benchmark::State& state, MixForm form, bool interp, int slot, int bytesPerFrame,
                int32_t step) {
  const MixRoutine routine = slot == MixSlotSkip ? MixSkip : MixFormRoutine(form, interp, slot);
  if (routine == nullptr) return state.SkipWithError("form not available");
  SetMixAmplify(MixDefaultAmplify);
  const uint8_t* data = DataFor(bytesPerFrame).bytes.data();
  std::vector<int32_t> out(2 * kFrames);
  CVoice v;
  v.step = step;
  for (auto _ : state) {
    v.samplePos = 0;
    v.sampleFrac = 0;
    routine(kFrames, out.data(), data, &v, 200, 17);
    benchmark::DoNotOptimize(out.data());
  }
  VoiceFrames(state, kFrames);
}
BENCHMARK_CAPTURE(BM_Routine, MixSkip, MixFormScalar, false, MixSlotSkip, 1, kStep);

// Every routine in every form: scalar, sse2, avx2.
struct RoutineCase {
  const char* name;
  bool interp;
  int slot, bytesPerFrame;
};
constexpr RoutineCase kRoutines[] = {
    {"MixMono8", false, MixSlotMono8, 1},          {"MixMono16", false, MixSlotMono16, 2},
    {"MixStereo8", false, MixSlotStereo8, 2},      {"MixStereo16", false, MixSlotStereo16, 4},
    {"MixMono8Interp", true, MixSlotMono8, 1},     {"MixMono16Interp", true, MixSlotMono16, 2},
    {"MixStereo8Interp", true, MixSlotStereo8, 2}, {"MixStereo16Interp", true, MixSlotStereo16, 4},
};
const bool kRoutinesRegistered = [] {
  for (const RoutineCase& c : kRoutines) {
    for (int32_t step : {kStep, kSlowStep, kFastStep}) {
      for (int f = 0; f < MixFormCount; ++f) {
        const char* at = step == kStep ? "/step1.37/" : step == kSlowStep ? "/step0.37/" : "/step2.62/";
        const std::string name = std::string("BM_Routine/") + c.name + at + MixFormName(MixForm(f));
        benchmark::RegisterBenchmark(name.c_str(), BM_Routine, MixForm(f), c.interp, c.slot, c.bytesPerFrame,
                                     step);
      }
    }
  }
  return true;
}();

// The tests' reference: the formulas one frame at a time.
void BM_Reference(benchmark::State& state, int slot, bool interp, int bytesPerFrame) {
  const uint8_t* data = DataFor(bytesPerFrame).bytes.data();
  std::vector<int64_t> out(2 * kFrames);
  for (auto _ : state) {
    mixref::RefVoice v{0, 0, kStep};
    (interp ? mixref::RefInterp : mixref::RefPlain)(slot, kFrames, out, data, v, 200, 17, MixDefaultAmplify);
    benchmark::DoNotOptimize(out.data());
  }
  VoiceFrames(state, kFrames);
}
BENCHMARK_CAPTURE(BM_Reference, Mono8, MixSlotMono8, false, 1);
BENCHMARK_CAPTURE(BM_Reference, Mono16, MixSlotMono16, false, 2);
BENCHMARK_CAPTURE(BM_Reference, Stereo16, MixSlotStereo16, false, 4);
BENCHMARK_CAPTURE(BM_Reference, Mono8Interp, MixSlotMono8, true, 1);
BENCHMARK_CAPTURE(BM_Reference, Mono16Interp, MixSlotMono16, true, 2);
BENCHMARK_CAPTURE(BM_Reference, Stereo16Interp, MixSlotStereo16, true, 4);

void BM_ClipMixTo16(benchmark::State& state) {
  const ClipRoutine clip = MixFormClip(MixForm(state.range(0)));
  if (clip == nullptr) return state.SkipWithError("form not available");
  std::vector<int32_t> mix(2 * 4096);
  std::mt19937 rng(2);
  for (auto& s : mix) s = int32_t(rng()) >> 3;
  std::vector<int16_t> pcm(mix.size());
  for (auto _ : state) {
    clip(pcm.data(), mix.data(), int(mix.size()));
    benchmark::DoNotOptimize(pcm.data());
  }
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()) * 4096, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClipMixTo16)->ArgName("form")->DenseRange(0, MixFormCount - 1);  // scalar, sse2, avx2

// The plain mono routines of the chosen form as a song calls them: a tick
// or less at a time (32 to 881 frames), at amplification 9 (a song of 8 to
// 15 voices), at the centre, a hard side and a pan between.
void BM_PlainTicks(benchmark::State& state) {
  const bool wide = state.range(0) == 2;
  const MixRoutine routine = PlainMixerKernel.routines[wide ? MixSlotMono16 : MixSlotMono8];
  SetMixAmplify(9.0);
  const uint8_t* data = DataFor(wide ? 2 : 1).bytes.data();
  std::vector<int32_t> out(2 * kFrames);
  std::mt19937 rng(3);
  std::vector<int> calls(64);
  for (int& n : calls) n = 32 + int(rng() % 850);
  CVoice v;
  v.step = kStep;
  int64_t frames = 0;
  for (auto _ : state) {
    for (int n : calls) {
      v.samplePos = 0;
      v.sampleFrac = 0;
      routine(n, out.data(), data, &v, 120 + (n & 63), int(state.range(1)));
      frames += n;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voice_frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  SetMixAmplify(MixDefaultAmplify);
}
BENCHMARK(BM_PlainTicks)->ArgNames({"bytes", "pan"})->ArgsProduct({{1, 2}, {0, -128, 17}});

// A typical mix: 16 voices of mixed formats, loops and pitches, each
// rendered into the same block, as a channel's voices are.
struct MixVoices {
  std::vector<std::unique_ptr<CSample>> samples;
  std::vector<CVoice> voices;
  MixVoices() : voices(16) {
    std::mt19937 rng(5);
    for (int i = 0; i < 16; ++i) {
      auto s = std::make_unique<CSample>();
      const int frames = 2000 + 3000 * (i % 5);
      const bool wide = i % 2 == 0;
      const int channels = i % 4 == 3 ? 2 : 1;
      std::vector<int16_t> pcm(size_t(frames) * channels);
      for (auto& x : pcm) x = int16_t(rng());
      s->loopMode = int16_t(i % 3);  // one-shot, forward, ping-pong
      s->loopStart = frames / 4;
      s->loopEnd = frames - 10;
      if (wide) {
        channels == 2 ? s->SetData16Stereo(pcm.data(), frames, 60, 44100, 100, 1)
                      : s->SetData16(pcm.data(), frames, 60, 44100, 100, 1);
      } else {
        std::vector<uint8_t> bytes(pcm.size());
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(pcm[k]);
        channels == 2 ? s->SetData8Stereo(bytes.data(), frames, 60, 44100, 100, 0)
                      : s->SetData8(bytes.data(), frames, 60, 44100, 100, 0);
      }
      CVoice& v = voices[i];
      v.sample = s.get();
      v.step = int32_t(0x10000 * std::pow(2.0, (int(i % 7) - 3) / 6.0));
      v.outVolume = 60 + 11 * i;
      v.outPan = -120 + 15 * i;
      samples.push_back(std::move(s));
    }
  }
};

void BM_WaveMixerRender(benchmark::State& state) {
  if (!MixFormAvailable(MixForm(state.range(1)))) return state.SkipWithError("form not available");
  SelectMixForm(MixForm(state.range(1)));
  WaveMixerProc(nullptr, AttachMsgSetParameter, int(state.range(0)), 0);
  SetMixAmplify(MixDefaultAmplify);
  MixVoices mix;
  std::vector<int32_t> out(2 * kFrames);
  for (auto _ : state) {
    for (CVoice& v : mix.voices) {
      if (WaveMixerRender(&v, out.data(), kFrames) == 1) v.samplePos = 0;  // restart one-shots
    }
    benchmark::DoNotOptimize(out.data());
  }
  VoiceFrames(state, int64_t(kFrames) * 16);
  WaveMixerProc(nullptr, AttachMsgSetParameter, 0, 0);
  SelectMixForm(BestMixForm());
}
BENCHMARK(BM_WaveMixerRender)
    ->ArgNames({"interpolating", "form"})
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, MixFormCount - 1, 1)});

// A whole song: n channels, each holding one long looping note.
void BM_SongRender(benchmark::State& state) {
  if (!MixFormAvailable(MixForm(state.range(2)))) return state.SkipWithError("form not available");
  SelectMixForm(MixForm(state.range(2)));
  const int n = int(state.range(0));
  CSong song;
  song.waveMix = int(state.range(1));
  song.Create(1, 1, n, n, n + 1);
  std::vector<int16_t> pcm(20000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(9000 * std::sin(double(i) * 0.031));
  CSample* s = song.GetSample(0);
  s->loopMode = LoopForward;
  s->loopStart = 1000;
  s->loopEnd = 19000;
  s->SetData16(pcm.data(), int32_t(pcm.size()), 60, 22050, 100, 1);
  song.GetInstrument(0, 0, 0)->MapSample(0, -1, -1);
  CTrackBuilder conductor;
  conductor.WriteLoopStart(0);
  conductor.AddWait(1000);
  conductor.WriteLoopEnd();
  conductor.WriteTrackEnd();
  song.GetTrack(0)->FinishFrom(conductor);
  for (int c = 0; c < n; ++c) {
    CTrackBuilder t;
    t.WriteInstrument(0, 0);
    t.WritePan(-100 + (200 * c) / n, 0);
    t.WriteKeyOn(48 + c % 24, 100, 0);
    t.WriteLoopStart(0);
    t.AddWait(1000);
    t.WriteLoopEnd();
    t.WriteTrackEnd();
    song.GetTrack(c + 1)->FinishFrom(t);
  }
  song.Rewind(0);
  song.SetAmplify(1.0);
  constexpr int kBlock = 4096;
  std::vector<int32_t> out(2 * kBlock);
  for (auto _ : state) {
    song.Render(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  VoiceFrames(state, int64_t(kBlock) * n);
  SelectMixForm(BestMixForm());
}
BENCHMARK(BM_SongRender)
    ->ArgNames({"voices", "interpolating", "form"})
    ->ArgsProduct({{8, 32}, {0, 1}, benchmark::CreateDenseRange(0, MixFormCount - 1, 1)});

}  // namespace
