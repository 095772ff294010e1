// One Render of N frames gives the same block as many Renders of random
// sizes adding up to N, for voices without and with envelopes, across
// tempo changes in the conductor, and with more notes than the voice pool
// holds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "EventStream.h"
#include "SpineFixtures.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "support/SignalMeasure.h"

namespace {

using namespace spinetest;

constexpr int kChannels = 4;

// Tracks 0..kChannels, each as write(track, builder) writes it up to the end
// of its endless loop; the song rewound.
void WriteLoopedTracks(CSong& song, const std::function<void(int, CTrackBuilder&)>& write) {
  for (int t = 0; t <= kChannels; ++t) {
    CTrackBuilder b;
    write(t, b);
    b.WriteLoopEnd();
    b.WriteTrackEnd();
    song.GetTrack(t)->FinishFrom(b);
  }
  ASSERT_EQ(song.Rewind(0), 1);
}

// Writes the same random song into a song: every track loops for ever; the
// conductor only waits (its pieces cut the blocks), the channels play notes
// with volume, pan and pitch changes. `releases`: also key offs and releases.
// `tempos`: the conductor also changes the tempo, the tempo base and the
// envelope tempo, which rescale the waits and envelope ticks running then.
void FillSong(CSong& song, unsigned seed, bool releases, int lowNote = 40, int highNote = 80,
              bool tempos = false) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  WriteLoopedTracks(song, [&](int t, CTrackBuilder& b) {
    if (t > 0) b.WriteInstrument(0, 0);
    // Envelope ticks of 885 frames, which the conductor's pieces cut.
    if (t == 0) {
      b.WriteEnvelopeBase(2500);
      b.WriteEnvelopeTempo(125);
    }
    b.WriteLoopStart(0);
    for (int e = 0; e < 40; ++e) {
      if (t == 0) {
        b.AddWait(pick(1, 9));
        switch (tempos ? pick(0, 3) : 3) {
          case 0:
            b.WriteTempo(pick(40, 300));
            break;
          case 1:
            b.WriteTempoBase(pick(300, 900));
            break;
          case 2:
            b.WriteEnvelopeTempo(pick(60, 250));
            break;
          default:
            b.PutCommand(0x90);
            b.PutDelta(0);
            break;
        }
        continue;
      }
      switch (pick(0, releases ? 7 : 5)) {
        case 0:
        case 1:
          b.WriteKeyOn(pick(lowNote, highNote), pick(1, 127), 0);
          break;
        case 2:
          b.WriteNoteCut(-1, 0);
          break;
        case 3:
          b.WriteVolume(pick(0, 255), 0);
          break;
        case 4:
          b.WritePan(pick(-128, 127), 0);
          break;
        case 5:
          b.WritePitch(pick(-2000, 2000), 0);
          break;
        case 6:
          b.WriteKeyOff(-1, 0);
          break;
        case 7:
          b.WriteRelease(-1, 0);
          break;
      }
      b.AddWait(pick(0, 3));
    }
  });
}

// Tracks 0..tracks-1 written by write(track, builder), each ended; the song
// rewound and playing.
void WriteTracks(CSong& song, int tracks, const std::function<void(int, CTrackBuilder&)>& write) {
  for (int t = 0; t < tracks; ++t) {
    CTrackBuilder b;
    write(t, b);
    b.WriteTrackEnd();
    song.GetTrack(t)->FinishFrom(b);
  }
  ASSERT_EQ(song.Rewind(0), 1);
  song.playState = 1;
}

struct SplitCase {
  unsigned seed;
  int maxPiece;
};

class SplitWithFakeVoices : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWithFakeVoices, SameBlock) {
  constexpr int N = 30000;
  std::vector<int32_t> whole, split;
  {
    FakeVoices fake;
    fake.releaseFrames = 700;
    CSong song;
    song.Create(1, 1, 64, kChannels, kChannels + 1);
    FillSong(song, GetParam().seed, true);
    whole = tolvtest::RenderMix(song, N, N);
  }
  {
    FakeVoices fake;
    fake.releaseFrames = 700;
    CSong song;
    song.Create(1, 1, 64, kChannels, kChannels + 1);
    FillSong(song, GetParam().seed, true);
    split = tolvtest::RenderRandomSplit(song, N, GetParam().seed * 7 + 1, GetParam().maxPiece);
  }
  size_t nonZero = 0;
  for (int32_t s : whole) nonZero += s != 0;
  EXPECT_GT(nonZero, whole.size() / 4);  // the song really plays
  ASSERT_EQ(whole.size(), split.size());
  for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(whole[i], split[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SplitWithFakeVoices,
                         ::testing::Values(SplitCase{1, 3000}, SplitCase{2, 500}, SplitCase{3, 37},
                                           SplitCase{4, 5}));

// The same with the real voices and the sample mixer: one sample without
// envelopes mapped on every key; notes stop by cuts only.
void AddSample(CSong& song) {
  std::vector<int16_t> pcm(2000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(8000 * std::sin(double(i) * 0.05) + (i % 13) * 50);
  CSample* s = song.GetSample(0);
  ASSERT_NE(s, nullptr);
  s->SetData16(pcm.data(), int32_t(pcm.size()), 60, 22050, 0, 1);
  s->loopStart = 100;
  s->loopEnd = 1900;
  s->loopMode = LoopForward;
  s->NormaliseLoop();
  CInstrument* ins = song.GetInstrument(0, 0, 0);
  ASSERT_NE(ins, nullptr);
  ins->MapSample(0, -1, -1);
}

// The song that `fill` makes (freshly for each run) rendered whole and in
// random pieces of at most maxPiece frames gives the same block, and plays.
void ExpectSplitEqualsWhole(const std::function<void(CSong&)>& fill, int frames, unsigned seed,
                            int maxPiece) {
  std::vector<int32_t> whole, split;
  for (int run = 0; run < 2; ++run) {
    CSong song;
    fill(song);
    if (::testing::Test::HasFatalFailure()) return;
    (run == 0 ? whole : split) = run == 0 ? tolvtest::RenderMix(song, frames, frames)
                                          : tolvtest::RenderRandomSplit(song, frames, seed, maxPiece);
  }
  size_t nonZero = 0;
  for (int32_t s : whole) nonZero += s != 0;
  EXPECT_GT(nonZero, whole.size() / 4);
  for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(whole[i], split[i]) << "sample " << i;
}

// The same for 60000 frames of the song that fill(song, seed) makes, split
// in pieces of at most maxPiece frames, for each case.
void ExpectSplitsEqualWhole(std::initializer_list<SplitCase> cases,
                            const std::function<void(CSong&, unsigned)>& fill) {
  for (SplitCase c : cases) {
    SCOPED_TRACE(c.seed);
    ExpectSplitEqualsWhole([&](CSong& song) { fill(song, c.seed); }, 60000, c.seed + 5, c.maxPiece);
  }
}

TEST(SplitWithRealVoices, SameBlock) {
  ExpectSplitEqualsWhole(
      [](CSong& song) {
        song.waveMix = 0;
        song.Create(1, 1, 64, kChannels, kChannels + 1);
        AddSample(song);
        FillSong(song, 11, false);
      },
      40000, 99, 1500);
}

// Three samples with volume and pan envelopes, one per way of ending a
// note, on keys 0-59, 60-89 and 90-127.
void AddEnvelopeSamples(CSong& song) {
  std::vector<int16_t> pcm(3000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(9000 * std::sin(double(i) * 0.07));
  CInstrument* ins = song.GetInstrument(0, 0, 0);
  ASSERT_NE(ins, nullptr);
  const int32_t modes[] = {SampleReleaseAfterEnvelope, SampleReleaseFade, SampleReleaseFromLevel};
  for (int i = 0; i < 3; ++i) {
    CSample* s = song.GetSample(i);
    ASSERT_NE(s, nullptr);
    s->loopStart = 200;
    s->loopEnd = 2800;
    s->loopMode = LoopForward;
    s->SetData16(pcm.data(), int32_t(pcm.size()), 60, 22050 + 5000 * i, 100, 1);
    s->releaseMode = modes[i];
    s->releaseRate = 9000;
    s->keyOffRate = 5000;
    CEnvelope& v = s->VolumeEnvelope();
    v.Allocate(5, 2);
    for (auto [tick, value] : {std::pair{0, 0}, {3, 255}, {6, 120}, {9, 200}, {14, 0}})
      v.AddPoint(tick, value);
    if (i == 2) {
      v.step = 0x30000;  // three positions per tick, as patches use several
      v.AddSegment(EnvSegSustain, 6, 6);
    } else {
      v.segments[0] = EnvelopeSegment{6, 9, EnvSegSustain, 0};  // a sustain loop, then a loop
      v.segments[1] = EnvelopeSegment{3, 6, i == 0 ? EnvSegPingPong : EnvSegLoop, 0};
    }
    CEnvelope& p = s->PanEnvelope();
    p.Allocate(3, 1);
    for (auto [tick, value] : {std::pair{0, -120}, {4, 100}, {8, -30}}) p.AddPoint(tick, value);
    p.AddSegment(EnvSegPingPong, 2, 7);
  }
  ASSERT_EQ(ins->MapSample(0, -1, -1), 0);
  for (int key = 60; key < 128; ++key) ins->keys[key].sample = key < 90 ? 1 : 2;
}

TEST(SplitWithEnvelopes, SameBlock) {
  for (unsigned seed : {21u, 22u}) {
    SCOPED_TRACE(seed);
    ExpectSplitEqualsWhole(
        [seed](CSong& song) {
          song.waveMix = 1;
          song.Create(3, 1, 64, kChannels, kChannels + 1);
          AddEnvelopeSamples(song);
          FillSong(song, seed, true, 30, 110);
        },
        60000, seed + 5, 700);
  }
}

// Two programs, each playing a one-shot sample of its own (900 and 1600
// frames at about the output rate) on every key.
void AddOneShotSamples(CSong& song) {
  for (int i = 0; i < 2; ++i) {
    std::vector<int16_t> pcm(size_t(900 + 700 * i));
    for (size_t k = 0; k < pcm.size(); ++k) pcm[k] = int16_t(7000 * std::sin(double(k) * (0.05 + 0.03 * i)));
    CSample* s = song.GetSample(i);
    ASSERT_NE(s, nullptr);
    s->SetData16(pcm.data(), int32_t(pcm.size()), 60, 44100, 100, 1);
    CInstrument* ins = song.GetInstrument(i, 0, 0);
    ASSERT_NE(ins, nullptr);
    ASSERT_EQ(ins->MapSample(i, -1, -1), 0);
  }
}

// Channels of up to three voices that change program, play a few keys and
// set the volume of the voice that plays a key, often after its sample has
// ended; the conductor's long waits leave the channels' events inside
// long pieces of a block.
void FillOneShotSong(CSong& song, unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  WriteLoopedTracks(song, [&](int t, CTrackBuilder& b) {
    b.WriteLoopStart(0);
    if (t == 0) {
      b.AddWait(pick(20, 60));
      b.PutCommand(0x90);
      b.PutDelta(0);
    } else {
      b.WritePolyphony(3, 0);
      for (int e = 0; e < 60; ++e) {
        switch (pick(0, 5)) {
          case 0:
          case 1:
            b.WriteKeyOn(pick(70, 73), 100, 0);
            break;
          case 2:
            b.WriteInstrument(pick(0, 1), 0);
            break;
          default:  // the voice that plays the key
            b.SelectNote(pick(70, 73));
            b.PutByte(EventCode::SetVolume);
            b.PutByte(pick(0, 255));
            b.PutDelta(0);
            break;
        }
        b.AddWait(pick(0, 12));
      }
    }
  });
}

// A voice whose one-shot sample ends inside a piece is gone for every event
// after its end: a note-addressed event reaches the voice that plays the
// key then, and the ended voice no longer counts against the voice limit,
// wherever the blocks cut the song.
TEST(SplitWithOneShotSamples, SameBlock) {
  ExpectSplitsEqualWhole({{41, 5000}, {42, 700}, {43, 64}, {44, 3}}, [](CSong& song, unsigned seed) {
    song.waveMix = 1;
    song.Create(2, 2, 64, kChannels, kChannels + 1);
    AddOneShotSamples(song);
    FillOneShotSong(song, seed);
  });
}

// A pool smaller than what the channels play: a note finds a free voice
// only where a voice has ended, been cut or been let go at or before the
// note's time, whichever channel played it, and takes it whichever channel
// renders first; stolen and reused voices follow from that, wherever the
// blocks cut the song. Fake voices that end a fixed time after their
// release, and one-shot samples that end inside a piece.
TEST(SplitWithAFullPool, SameBlock) {
  for (SplitCase c : {SplitCase{51, 4000}, SplitCase{52, 300}, SplitCase{53, 1}}) {
    SCOPED_TRACE(c.seed);
    FakeVoices fake;
    fake.releaseFrames = 500;
    ExpectSplitEqualsWhole(
        [&](CSong& song) {
          song.Create(1, 1, 5, kChannels, kChannels + 1);
          FillSong(song, c.seed, true);
        },
        30000, c.seed + 5, c.maxPiece);
  }
  ExpectSplitsEqualWhole({{54, 5000}, {55, 97}, {56, 1}}, [](CSong& song, unsigned seed) {
    song.waveMix = 1;
    song.Create(2, 2, 3, kChannels, kChannels + 1);
    AddOneShotSamples(song);
    FillSong(song, seed, true);
  });
}

// Tempo changes in the conductor take effect where they stand: the waits
// and envelope ticks the channels are running then are rescaled from there
// on, whatever piece of a block the change falls in.
TEST(SplitWithTempoChanges, SameBlock) {
  ExpectSplitsEqualWhole({{31, 11040}, {32, 1024}, {33, 97}, {34, 7}}, [](CSong& song, unsigned seed) {
    song.waveMix = 1;
    song.Create(3, 1, 64, kChannels, kChannels + 1);
    AddEnvelopeSamples(song);
    FillSong(song, seed, true, 30, 110, true);
  });
}

// The frames of the block before the pass ended put its end at the same
// frame whatever the block size.
TEST(FirstPass, EndsAtTheSameFrameForEveryBlockSize) {
  for (bool tempos : {false, true}) {
    SCOPED_TRACE(tempos ? "with tempo changes" : "one tempo");
    std::vector<int64_t> lengths;
    for (int block : {1, 37, 1000, 30000, 1 << 20}) {
      FakeVoices fake;
      CSong song;
      song.Create(1, 1, 64, kChannels, kChannels + 1);
      FillSong(song, 5, false, 40, 80, tempos);
      song.playState = 1;
      std::vector<int32_t> out(size_t(block) * 2);
      int64_t frames = 0;
      while (song.playState == 1 && frames < 10'000'000) {
        song.Render(out.data(), block);
        ASSERT_LE(song.passFrames, block);
        ASSERT_TRUE(song.playState != 1 || song.passFrames == block);
        frames += song.passFrames;
      }
      EXPECT_GE(song.playState, 2);  // a long block holds several passes
      lengths.push_back(frames);
    }
    for (int64_t l : lengths) EXPECT_EQ(l, lengths[0]);
    EXPECT_GT(lengths[0], 1000);
  }
}

// A conductor whose stream ends ends the pass after its last wait at the
// same frame whatever the block size, also when the block that ends it is
// the one that read that wait (the first block of a short song).
TEST(FirstPass, AnEndingStreamEndsItAtTheSameFrameForEveryBlockSize) {
  for (const std::vector<int>& waits : std::vector<std::vector<int>>{{0}, {24}, {5, 7}, {300}}) {
    int ticks = 0;
    for (int w : waits) ticks += w;
    for (int block : {1, 37, 1000, 30000, 1 << 20}) {
      FakeVoices fake;
      CSong song;
      song.Create(1, 1, 8, 1, 2);
      WriteTracks(song, 2, [&](int t, CTrackBuilder& b) {
        for (int w : t == 0 ? waits : std::vector<int>{}) {
          b.AddWait(w);
          b.PutCommand(0x90);
          b.PutDelta(0);
        }
      });
      std::vector<int32_t> out(size_t(block) * 2);
      int64_t frames = 0;
      while (song.playState == 1 && frames < 10'000'000) {
        song.Render(out.data(), block);
        frames += song.passFrames;
      }
      EXPECT_EQ(song.playState, 0);
      EXPECT_EQ(frames, int64_t(ticks) * song.samplesPerTick) << ticks << " ticks in blocks of " << block;
    }
  }
}

// A loop passed at the start (its body takes no time) ends the pass at
// frame 0, whatever the block size: the conductor reads it before its
// first piece.
TEST(FirstPass, ALoopPassedAtTheStartEndsItAtFrameZero) {
  for (int block : {1, 37, 1000}) {
    SCOPED_TRACE(block);
    FakeVoices fake;
    CSong song;
    song.Create(1, 1, 64, kChannels, kChannels + 1);
    WriteTracks(song, kChannels + 1, [](int t, CTrackBuilder& b) {
      if (t != 0) return;
      b.WriteLoopStart(2);
      b.PutCommand(0x90);
      b.PutDelta(0);
      b.WriteLoopEnd();
      b.AddWait(50);
      b.PutCommand(0x90);
      b.PutDelta(0);
    });
    std::vector<int32_t> out(size_t(block) * 2);
    song.Render(out.data(), block);
    EXPECT_NE(song.playState, 1);
    EXPECT_EQ(song.passFrames, 0);
  }
}
}  // namespace
