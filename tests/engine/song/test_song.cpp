// Song creation, accessors, instrument libraries, the tempo clock and the
// block renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SpineFixtures.h"
#include "engine/mix/Attachment.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/WaveTable.h"

namespace {

using namespace spinetest;

// A default song starts at master volume 255, tempo 220 on a base of 480, speed 256 and a free
// busy word. It already has live and record devices, but holds no channels or tracks until Create.
TEST(SongConstruction, Values) {
  CSong song;
  EXPECT_EQ(song.masterVolume, 255);
  EXPECT_EQ(song.tempo, 220);
  EXPECT_EQ(song.tempoBase, 480);
  EXPECT_EQ(song.speed, 256);
  EXPECT_EQ(song.busy.load(), 0);
  EXPECT_NE(song.liveDevice, nullptr);
  EXPECT_NE(song.recordDevice, nullptr);
  EXPECT_EQ(song.GetChannel(0), nullptr);
  EXPECT_EQ(song.GetTrack(0), nullptr);
  EXPECT_GT(std::strlen(song.workingDirectory), 0u);
}

TEST(SongCreate, SizesEverything) {
  CSong song;
  // The sixth argument leaves effectCount at 32. Attachments, wave tables and libraries come at 8
  // each, whatever counts are passed.
  EXPECT_EQ(song.Create(3, 2, 16, 4, 5, 99), 0);
  EXPECT_EQ(song.sampleCount, 3);
  EXPECT_EQ(song.instrumentCount, 2);
  EXPECT_EQ(song.voiceCount, 16);
  EXPECT_EQ(song.channelCount, 4);
  EXPECT_EQ(song.trackCount, 5);
  EXPECT_EQ(song.effectCount, 32);
  EXPECT_EQ(song.attachmentCount, 8);
  EXPECT_EQ(song.waveTableCount, 8);
  EXPECT_EQ(song.libraryCount, 8);
  // 96 is TickLength(256, 480, 220) and 5534 is TickLength(256, 1000, 8), both rows of the table
  // below.
  EXPECT_EQ(song.samplesPerTick, 96);
  EXPECT_EQ(song.samplesPerEnvelopeTick, 5534);
  EXPECT_NE(song.spareVoice, nullptr);
  EXPECT_NE(song.midiOut, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(song.Channels()[i].number, i);
    EXPECT_EQ(song.Channels()[i].voiceLimit, 16);
    EXPECT_EQ(song.Channels()[i].effectSlotCount, 4);
    EXPECT_EQ(song.Channels()[i].song, &song);
  }
  // Only the conductor has no voices. The aux channel gets 8 and starts parked.
  EXPECT_EQ(song.Conductor().voiceLimit, 0);
  EXPECT_EQ(song.AuxChannel().voiceLimit, 8);
  EXPECT_EQ(song.AuxChannel().stream, ParkedStream());
  EXPECT_EQ(song.Instruments()[1].song, &song);
  EXPECT_EQ(song.Voices()[15].song, &song);
  // Wave tables 0 and 1 are filled at Create with 256 values each. Table 3 is left unfilled, and
  // only attachments 0 and 1 come attached.
  EXPECT_EQ(song.WaveTables()[0].count, 256);
  EXPECT_EQ(song.WaveTables()[1].values[0], -256);
  EXPECT_EQ(song.WaveTables()[3].filled, 0);
  EXPECT_EQ(song.attachments[0].attached, 1);
  EXPECT_EQ(song.attachments[1].attached, 1);
  EXPECT_EQ(song.attachments[2].attached, 0);
}

TEST(SongCreate, ResetClearsAndCreateAgainWorks) {
  CSong song;
  song.Create(1, 1, 4, 2, 3);
  song.transpose = 5;
  song.samplesRendered = 10;
  // Reset zeroes the counts, the clock and the play fields. The conductor stays reachable through
  // index -1 even with no channels.
  song.Reset();
  EXPECT_EQ(song.channelCount, 0);
  EXPECT_EQ(song.channels, nullptr);
  EXPECT_EQ(song.samplesPerTick, 0);
  EXPECT_EQ(song.transpose, 0);
  EXPECT_EQ(song.samplesRendered, 0);
  EXPECT_EQ(song.GetChannel(-1), &song.Conductor());
  EXPECT_EQ(song.busy.load(), 0);
  song.Create(1, 1, 4, 2, 3);
  EXPECT_EQ(song.channelCount, 2);
  // Each negative count is taken as zero, so the song ends up with no channels and no voices.
  song.Create(-1, -1, -1, -1, -1);  // negative counts are empty
  EXPECT_EQ(song.channelCount, 0);
  EXPECT_EQ(song.GetPoolVoice(0), nullptr);
}

TEST(SongAccessors, IndexesOutsideGiveNull) {
  // MakeSong(2) gives 2 channels, 8 voices and 1 sample; the nulls below fall just past each of
  // those.
  auto song = MakeSong(2);
  // Both -1 and -2 reach the conductor, while -3 is out of range.
  EXPECT_EQ(song->GetChannel(-2), &song->Conductor());
  EXPECT_EQ(song->GetChannel(-1), &song->Conductor());
  EXPECT_EQ(song->GetChannel(-3), nullptr);
  EXPECT_EQ(song->GetChannel(1), &song->Channels()[1]);
  EXPECT_EQ(song->GetChannel(2), nullptr);
  EXPECT_EQ(song->GetPoolVoice(8), nullptr);
  EXPECT_EQ(song->GetSample(1), nullptr);
  EXPECT_EQ(song->GetEffectPlugin(31), &song->Effects()[31]);
  EXPECT_EQ(song->GetEffectPlugin(32), nullptr);
  EXPECT_EQ(song->GetWaveTable(8), nullptr);
  EXPECT_EQ(song->GetAttachment(7), &song->attachments[7]);
  EXPECT_EQ(song->GetAttachment(-1), nullptr);
  EXPECT_EQ(song->GetTrack(3), nullptr);
  // FindFreeVoice returns the lowest voice whose state is 0, and -1 once all 8 are taken.
  song->Voices()[0].state = 1;
  EXPECT_EQ(song->FindFreeVoice(), 1);
  for (int i = 0; i < 8; ++i) song->Voices()[i].state = 1;
  EXPECT_EQ(song->FindFreeVoice(), -1);
}

TEST(SongMaster, VolumeAndExpressionKeepOutOfRange) {
  auto song = MakeSong(1);
  // Out-of-range values are ignored rather than clamped. 256 leaves the volume at 100, and -1
  // leaves the expression at its 255 default.
  song->SetMasterVolume(100);
  song->SetMasterVolume(256);
  song->SetMasterExpression(-1);
  EXPECT_EQ(song->masterVolume, 100);
  EXPECT_EQ(song->masterExpression, 255);
}

// --- libraries and instruments ---

TEST(SongLibraries, NamesAndShapes) {
  auto song = MakeSong(1);
  // Library 0's name is a fixed byte string, compared as stored.
  EXPECT_STREQ(song->libraries[0].name, "\x83\x86\x81\x5B\x83\x55\x81\x5B\x92\xE8\x8B\x60");
  EXPECT_STREQ(song->libraries[1].name, "General MIDI");
  EXPECT_STREQ(song->libraries[2].name, "Library 1");
  EXPECT_STREQ(song->libraries[7].name, "Library 6");
  // Library 0 has one bank of 256 programs, and library 1 has 129 banks whose last holds 128.
  // Library 5 has 64 banks of one program each. Program entries start at -1, meaning no
  // instrument.
  EXPECT_EQ(song->libraries[0].bankCount, 1);
  EXPECT_EQ(song->libraries[0].banks[0]->programCount, 256);
  EXPECT_EQ(song->libraries[1].bankCount, 129);
  EXPECT_EQ(song->libraries[1].banks[128]->programCount, 128);
  EXPECT_EQ(song->libraries[5].bankCount, 64);
  EXPECT_EQ(song->libraries[5].banks[63]->programCount, 1);
  EXPECT_EQ(song->libraries[1].banks[3]->instrument[5], -1);
}

TEST(SongInstruments, LookupAllocateAndGrow) {
  CSong song;
  song.Create(1, 2, 4, 1, 2);
  // Arguments run program, bank, library. Lookup and Find only read the tables, while
  // GetInstrument enters a new instrument into the first free slot.
  EXPECT_EQ(song.LookupInstrument(0, 0, 0), -1);
  EXPECT_EQ(song.FindInstrument(0, 0, 0), nullptr);
  EXPECT_NE(song.GetInstrument(127, 128, 1), nullptr);
  // Bank 129 is past library 1's 129 banks, and library 8 is past the 8 libraries, so both return
  // null.
  EXPECT_EQ(song.GetInstrument(0, 129, 1), nullptr);
  EXPECT_EQ(song.GetInstrument(-1, 0, 0), nullptr);
  EXPECT_EQ(song.GetInstrument(0, 0, 8), nullptr);
  EXPECT_EQ(song.LookupInstrument(127, 128, 1), 0);
  EXPECT_EQ(song.FindInstrument(127, 128, 1), &song.Instruments()[0]);
  // Not in use until a sample is mapped: the next allocation takes it again.
  song.Instruments()[0].inUse = 1;
  EXPECT_EQ(song.AllocInstrument(5, 0, 0), 1);
  song.Instruments()[1].inUse = 1;
  EXPECT_EQ(song.AllocInstrument(5, 0, 0), 1);   // entered already
  // With both instruments in use, the array grows from 2 to 34. A program of -1 takes the new slot
  // without entering it in any bank.
  EXPECT_EQ(song.AllocInstrument(-1, 0, 0), 2);  // grows by 32, enters nothing
  EXPECT_EQ(song.instrumentCount, 34);
  EXPECT_EQ(song.Instruments()[33].song, &song);
  EXPECT_EQ(song.LookupInstrument(127, 128, 1), 0);
  EXPECT_EQ(song.AllocInstrument(0, 200, 1), -1);
  // A table entry counts only if it is below instrumentCount. 99 is not below 34, so the lookup
  // reports -1.
  song.libraries[0].banks[0]->instrument[9] = 99;  // not below instrumentCount
  EXPECT_EQ(song.LookupInstrument(9, 0, 0), -1);
}

TEST(SongInstruments, GrowthKeepsVoicesPointingAtTheirInstrument) {
  CSong song;
  song.Create(1, 1, 2, 1, 2);
  song.Instruments()[0].inUse = 1;
  std::strcpy(song.Instruments()[0].name, "lead");
  song.Voices()[0].instrument = &song.Instruments()[0];
  // Growing reallocates the array from 1 to 33 instruments. A voice's instrument pointer must be
  // moved to the new copy, keeping its index and the instrument's data.
  song.AllocInstrument(3, 0, 0);
  ASSERT_EQ(song.instrumentCount, 33);
  EXPECT_EQ(song.Voices()[0].instrument, &song.Instruments()[0]);
  EXPECT_STREQ(song.Voices()[0].instrument->name, "lead");
}

TEST(SongSamples, GrowthKeepsDataAndVoices) {
  CSong song;
  song.Create(32, 1, 2, 1, 2);
  std::vector<int16_t> pcm(100);
  for (int i = 0; i < 100; ++i) pcm[i] = int16_t(i * 7);
  // All 32 slots are filled so that the next AllocSample must grow.
  for (int i = 0; i < 32; ++i) song.Samples()[i].SetData16(pcm.data(), 100, 60, 44100, 0, 1);
  song.Voices()[1].sample = &song.Samples()[5];
  EXPECT_EQ(song.AllocSample(), 32);
  EXPECT_EQ(song.sampleCount, 64);
  EXPECT_EQ(song.Voices()[1].sample, &song.Samples()[5]);
  EXPECT_EQ(song.Samples()[5].length, 100);
  // Slot 32 is still free after growth, so it is returned again. Marking slot 0 free shows the
  // lowest free index wins.
  EXPECT_EQ(song.AllocSample(), 32);  // the first free one
  song.Samples()[0].bytesPerSample = SampleFreeSlot;
  EXPECT_EQ(song.AllocSample(), 0);
}

// --- tempo clock ---

struct TickCase {
  // One row of the table: the three TickLength inputs and the frame count expected.
  int speed, base, tempo, frames;
};

class TickLengths : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickLengths, Frames) {
  const TickCase& c = GetParam();
  EXPECT_EQ(CSong::TickLength(c.speed, c.base, c.tempo), c.frames);
}

// The rows show a tick getting longer with a larger base and shorter with a larger tempo. 2500 to
// 2600 at tempo 125 gives 885 to 920, and 500 at tempo 1 gives 22136. The result is held between 1
// and INT32_MAX.
INSTANTIATE_TEST_SUITE_P(Table, TickLengths,
                         ::testing::Values(TickCase{256, 480, 220, 96}, TickCase{256, 2500, 125, 885},
                                           TickCase{256, 2600, 125, 920}, TickCase{256, 1000, 8, 5534},
                                           TickCase{256, 500, 1, 22136},
                                           // A tick never has 0 frames and never overflows.
                                           TickCase{256, 0, 125, 1}, TickCase{256, -50, 125, 1},
                                           TickCase{1, 1, INT32_MAX, 1},
                                           TickCase{INT32_MAX, INT32_MAX, 1, INT32_MAX}));

TEST(SongTempo, SettersClampAndRecompute) {
  auto song = MakeSong(1);
  // Tempo, speed and envelope tempo below 1 are raised to 1. Each setter recomputes samplesPerTick
  // from the song's current values.
  song->SetTempo(0);
  EXPECT_EQ(song->tempo, 1);
  song->SetSpeed(-5);
  EXPECT_EQ(song->speed, 1);
  song->SetSpeed(256);
  song->SetTempoBase(2500);
  song->SetTempo(125);
  EXPECT_EQ(song->samplesPerTick, 885);
  // A base of 0 gives the one-frame minimum tick, matching the table row for base 0.
  song->SetTempoBase(0);
  EXPECT_EQ(song->samplesPerTick, 1);
  song->SetEnvelopeTempo(0);
  EXPECT_EQ(song->envelopeTempo, 1);
  // The envelope clock takes a new speed only with its own values.
  int envelope = song->samplesPerEnvelopeTick;
  song->SetSpeed(512);
  EXPECT_EQ(song->samplesPerEnvelopeTick, envelope);
}

TEST(SongTempo, HalvingTheTempoDoublesChannelWaitsButNotTheConductors) {
  auto song = MakeSong(2);
  song->Channels()[0].wait = 1000;
  song->Channels()[0].lastWait = 1500;
  song->Channels()[1].wait = INT32_MAX;
  song->Conductor().wait = 1000;
  // Halving 220 to 110 gives 193 frames rather than 192, from the rounding in TickLength. Each
  // ordinary channel's wait and lastWait are scaled by new over old tick length.
  song->SetTempo(110);
  EXPECT_EQ(song->samplesPerTick, 193);
  EXPECT_EQ(song->Channels()[0].wait, 1000 * 193 / 96);
  EXPECT_EQ(song->Channels()[0].lastWait, 1500 * 193 / 96);
  EXPECT_EQ(song->Channels()[1].wait, INT32_MAX);  // 64-bit product, clamped
  EXPECT_EQ(song->Conductor().wait, 1000);
  // The expected 2010 is again 1000 * 193 / 96. The ratio comes from the tick length in force just
  // before SetTempo, not from the earlier base changes.
  song->SetTempoBase(960);
  song->SetTempo(220);
  song->SetTempoBase(480);
  song->Channels()[0].wait = 1000;
  song->SetTempo(110);
  EXPECT_EQ(song->Channels()[0].wait, 2010);
}

// --- block renderer ---

class SongRender : public ::testing::Test {
 protected:
  // The buffer is prefilled with 12345 so that a zero in the output shows that Render wrote that
  // sample.
  std::vector<int32_t> Render(CSong& song, int frames) {
    std::vector<int32_t> out(size_t(frames) * 2, 12345);
    song.Render(out.data(), frames);
    return out;
  }
  FakeVoices fake;
};

TEST_F(SongRender, EmptyTracksGiveASilentBlock) {
  CSong song;
  // One channel and two tracks: track 0 drives the conductor and track 1 drives channel 0.
  song.Create(1, 1, 1, 1, 2, 0);
  SetTrackBytes(song, 0, {0x80});
  SetTrackBytes(song, 1, {0x80});
  ASSERT_EQ(song.Rewind(0), 1);
  auto out = Render(song, 1024);
  // Every interleaved sample is checked, so all 2048 values must be cleared. playState drops to 0
  // once the conductor's track has ended.
  for (int32_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(song.samplesRendered, 1024);
  EXPECT_EQ(song.playState, 0);
  EXPECT_EQ(song.busy.load(), 0);
}

TEST_F(SongRender, PlayStateCountsTheConductorsPasses) {
  auto song = MakeSong(1);
  SetTrackBytes(*song, 0, {0x84, 0x00, 0x00, 0x90, 0x0A, 0x84, 0x01, 0x80});
  SetTrackBytes(*song, 1, {0x90, 0x7F, 0x80});
  song->Rewind(0);
  Render(*song, 500);
  // playState rises by one at each pass through the conductor's loop. It stops rising once the
  // conductor is parked.
  EXPECT_EQ(song->playState, 1);
  Render(*song, 500);  // past 960 frames: the first loop end
  EXPECT_EQ(song->playState, 2);
  song->Conductor().stream = ParkedStream();
  Render(*song, 10);
  EXPECT_EQ(song->playState, 2);
}

TEST_F(SongRender, ConductorEventsCutThePieces) {
  auto song = MakeSong(1);
  SetTrackBytes(*song, 0, {0x90, 0x0A, 0x90, 0x05, 0x80});
  SetTrackBytes(*song, 1, {0xA8, 0x00, 0x00, 0x3C, 0x64, 0x7F, 0x80});
  song->Rewind(0);
  // The conductor's two waits of 10 and 5 ticks at 96 frames a tick give cuts at 960 and 1440.
  // 4096 - 1440 leaves 2656.
  Render(*song, 4096);
  // 10 ticks, then 5 more up to where the conductor's stream ends; the rest
  // of the block follows as one piece.
  EXPECT_EQ(fake.PiecesOf(&song->Channels()[0]), (std::vector<int>{960, 480, 2656}));
  EXPECT_EQ(song->Conductor().flags, 0);
}

TEST_F(SongRender, MasterVolumeFollowsTheConductor) {
  auto song = MakeSong(1);
  // The first values are set within the first 50 frames. The later volume of 0x50 lands only once
  // the second block has run.
  SetTrackBytes(*song, 0, {0xA0, 0x40, 0x00, 0xA2, 0x20, 0x01, 0xA0, 0x50, 0x7F, 0x80});
  SetTrackBytes(*song, 1, {0x80});
  song->Rewind(0);
  Render(*song, 50);
  EXPECT_EQ(song->masterVolume, 0x40);
  EXPECT_EQ(song->masterExpression, 0x20);
  Render(*song, 50);
  EXPECT_EQ(song->masterVolume, 0x50);
}

TEST_F(SongRender, ParkedConductorCoversTheBlock) {
  auto song = MakeSong(1);
  SetTrackBytes(*song, 0, {0x80});
  SetTrackBytes(*song, 1, {0xA8, 0x00, 0x00, 0x3C, 0x64, 0x7F, 0x80});
  song->Rewind(0);
  song->Conductor().stream = ParkedStream();
  Render(*song, 4096);
  // A parked conductor raises no events, so channel 0 renders the whole block as one piece.
  EXPECT_EQ(fake.PiecesOf(&song->Channels()[0]), (std::vector<int>{4096}));
}

TEST_F(SongRender, LoopWithoutAPositiveDeltaEndsTheStream) {
  auto song = MakeSong(1);
  SetTrackBytes(*song, 0, {0x84, 0x00, 0x00, 0xA1, 0x01, 0x00, 0x84, 0x01, 0x80});
  SetTrackBytes(*song, 1, {0x84, 0x00, 0x00, 0x90, 0x00, 0x84, 0x01, 0x80});
  song->Rewind(0);
  // A loop whose body has no positive delta must end both streams and not spin. The full 2048
  // frames are still counted.
  Render(*song, 2048);
  EXPECT_EQ(song->Conductor().stream, nullptr);
  EXPECT_EQ(song->Channels()[0].stream, nullptr);
  EXPECT_EQ(song->samplesRendered, 2048);
}

TEST_F(SongRender, TickOfZeroFramesStillAdvances) {
  auto song = MakeSong(1);
  // The conductor's first event drives the tick length to its one-frame minimum. Channel 0's loop
  // then passes once per frame, 300 times in 300 frames.
  SetTrackBytes(*song, 0, {0x81, 0x01, 0, 0, 0, 0, 0x00, 0x84, 0x00, 0x00, 0x90, 0x01, 0x84, 0x01, 0x80});
  SetTrackBytes(*song, 1, {0x84, 0x00, 0x00, 0xA1, 0x01, 0x01, 0x84, 0x01, 0x80});
  song->Rewind(0);
  Render(*song, 300);
  EXPECT_EQ(song->samplesPerTick, 1);
  EXPECT_EQ(song->Channels()[0].loopPasses, 300);
}

TEST_F(SongRender, SuspendedChannelsDoNotRender) {
  auto song = MakeSong(1);
  SetTrackBytes(*song, 0, {0x90, 0x7F, 0x80});
  SetTrackBytes(*song, 1, {0xA0, 0x01, 0x01, 0xA0, 0x02, 0x7F, 0x80});
  song->Rewind(0);
  // While suspended, channel 0's events do not run, so its volume stays 255. After resuming, its
  // later volume events take effect.
  song->channelsSuspended = 1;
  Render(*song, 1000);
  EXPECT_EQ(song->Channels()[0].volume, 255);
  song->channelsSuspended = 0;
  Render(*song, 1000);
  EXPECT_EQ(song->Channels()[0].volume, 2);
}

TEST_F(SongRender, CaptureIsAddedAtTheMixScale) {
  struct Capture final : ISongCapture {
    std::vector<int16_t> captured = {1, -1, 100, -100, 7, 7};
    size_t taken = 0;
    // Hands back at most two samples per call, so Render must ask again until the capture runs
    // dry.
    int ReadCapture(const int16_t** data, int bytes) override {
      int n = std::min<int>(bytes / 2, int(captured.size() - taken));
      n = std::min(n, 2);  // two samples per call
      *data = captured.data() + taken;
      taken += size_t(n);
      return n * 2;
    }
  } capture;
  SongServices services;
  services.capture = &capture;
  auto song = MakeSong(1);
  song->SetServices(services);
  auto out = Render(*song, 4);
  // Each captured sample is added times 16384. The sixth value is the last one captured, so index
  // 6 gets only the cleared 0.
  EXPECT_EQ(out[0], 16384);
  EXPECT_EQ(out[1], -16384);
  EXPECT_EQ(out[3], -100 * 16384);
  EXPECT_EQ(out[5], 7 * 16384);
  EXPECT_EQ(out[6], 0);
}

TEST_F(SongRender, ZeroFramesRendersNothing) {
  auto song = MakeSong(1);
  // With zero frames the null buffer is never touched, nothing is counted and the busy word is
  // released.
  song->Render(nullptr, 0);
  EXPECT_EQ(song->samplesRendered, 0);
  EXPECT_EQ(song->busy.load(), 0);
}

}  // namespace
