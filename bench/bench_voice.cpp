// Per-sample and per-voice costs outside the mixing loops: step tables,
// envelope ticks and decoding compressed sample files.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/sequencer/Envelope.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/WaveDecoders.h"

static void BM_BuildPitchTable(benchmark::State& state) {
  CSample s;
  s.pitchMode = static_cast<int16_t>(state.range(0));
  s.rate = 8363;
  s.baseNote = 48;
  for (auto _ : state) {
    s.BuildPitchTable();
    benchmark::DoNotOptimize(s.steps[60]);
  }
}
BENCHMARK(BM_BuildPitchTable)->DenseRange(0, 3);

static void BM_EnvelopeStep(benchmark::State& state) {
  CEnvelope e;
  e.Allocate(25, 1);
  for (int i = 0; i < 25; ++i) e.AddPoint(i * 10, (i * 37) % 64);
  e.AddSegment(EnvSegLoop, 50, 200);
  CEnvelopeCursor c;
  e.StartCursor(c);
  for (auto _ : state) benchmark::DoNotOptimize(e.Step(1, c));
}
BENCHMARK(BM_EnvelopeStep);

static void BM_DecodeImaAdpcm(benchmark::State& state) {
  // One second of mono 22050 Hz IMA ADPCM in 1024-byte blocks.
  WaveFormat f{WaveFormatImaAdpcm, 1, 22050, 11100, 1024, 4};
  std::vector<uint8_t> data(11 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
  std::vector<int16_t> out;
  for (auto _ : state) {
    DecodeCompressedWave(f, data.data(), data.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_DecodeImaAdpcm);
