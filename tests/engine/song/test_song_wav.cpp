// A song built in code renders through WaveMixer and the 16-bit clip into a
// WAVE file; reading the file back shows the note where and as loud as its
// events and the kernel's arithmetic say.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/mix/MixerKernel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"

namespace {

namespace fs = std::filesystem;

// Writes v low byte first, since WAVE fields are little-endian; Put32 writes two such halves, low
// half first.
void Put16(std::ofstream& f, uint16_t v) { f.put(char(v & 0xFF)).put(char(v >> 8)); }
void Put32(std::ofstream& f, uint32_t v) {
  Put16(f, uint16_t(v & 0xFFFF));
  Put16(f, uint16_t(v >> 16));
}

// Writes the 44-byte header for 16-bit stereo at 44100 Hz, so the byte rate is 44100*4 and each
// frame takes 4 bytes. The RIFF size counts the 36 header bytes after it plus the data, so 1000
// samples give 36+2000.
void WriteWave(const fs::path& path, const std::vector<int16_t>& pcm) {
  std::ofstream f(path, std::ios::binary);
  const uint32_t bytes = uint32_t(pcm.size() * 2);
  f.write("RIFF", 4);
  Put32(f, 36 + bytes);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, 2);
  Put32(f, 44100);
  Put32(f, 44100 * 4);
  Put16(f, 4);
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, bytes);
  for (int16_t s : pcm) Put16(f, uint16_t(s));
}

// The interleaved samples of a 16-bit stereo PCM file, found by its chunks.
std::vector<int16_t> ReadWave(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    // The top byte is widened to uint32_t before its shift, so a byte of 0x80 or more does not
    // shift into the sign bit of an int.
    return uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24);
  };
  auto u16 = [&](size_t at) { return uint16_t(file[at] | file[at + 1] << 8); };
  EXPECT_GE(file.size(), 44u);
  EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(file.data() + 8, "WAVE", 4), 0);
  std::vector<int16_t> pcm;
  // Chunks begin after the 12-byte RIFF/WAVE preamble. Each has an 8-byte id and size header,
  // unknown chunks are skipped by their size, and odd sizes carry one pad byte, hence size & 1.
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = u32(at + 4);
    if (std::memcmp(file.data() + at, "fmt ", 4) == 0) {
      EXPECT_EQ(u16(at + 8), 1);
      EXPECT_EQ(u16(at + 10), 2);
      EXPECT_EQ(u32(at + 12), 44100u);
      EXPECT_EQ(u16(at + 22), 16);
    } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
      // The second bound stops at the file's end when a data chunk claims more bytes than the file
      // holds.
      for (size_t i = 0; i + 1 < size && at + 8 + i + 1 < file.size(); i += 2)
        pcm.push_back(int16_t(u16(at + 8 + i)));
    }
    at += 8 + size + (size & 1);
  }
  return pcm;
}

// mixMode goes into the song's waveMix to pick the kernel; dc is the value every sample of the
// test sound holds.
struct WaveCase {
  int mixMode;
  int16_t dc;
};

class SongToWave : public testing::TestWithParam<WaveCase> {};

TEST_P(SongToWave, NoteStartsOnItsTickAtTheKernelsLevel) {
  const WaveCase c = GetParam();
  CSong song;
  song.waveMix = c.mixMode;
  song.Create(1, 1, 4, 1, 2);
  // Unit amplification, so the expected level below comes from the kernel's arithmetic alone.
  song.SetAmplify(1.0);
  // A looping DC sample that plays at its own rate on key 60.
  std::vector<int16_t> dc(500, c.dc);
  CSample* s = song.GetSample(0);
  s->loopMode = LoopForward;
  s->loopStart = 0;
  s->loopEnd = 500;
  s->SetData16(dc.data(), 500, 48, 44100, 100, 1);
  ASSERT_EQ(s->steps[60], 0x10000);
  song.GetInstrument(0, 0, 0)->MapSample(0, -1, -1);

  constexpr int kLeadTicks = 3, kNoteTicks = 6;
  CTrackBuilder conductor;
  // The conductor only waits, 1000 ticks, far beyond the 13 ticks rendered.
  conductor.AddWait(1000);
  conductor.WriteTrackEnd();
  song.GetTrack(0)->FinishFrom(conductor);
  CTrackBuilder track;
  // Track 1's timeline: instrument 0 at tick 0, key 60 at tick 3, a cut of all notes at tick 9,
  // the end at tick 19.
  track.WriteInstrument(0, 0);
  track.AddWait(kLeadTicks);
  track.WriteKeyOn(60, 127, 0);
  track.AddWait(kNoteTicks);
  track.WriteNoteCut(-1, 0);
  track.AddWait(10);
  track.WriteTrackEnd();
  song.GetTrack(1)->FinishFrom(track);
  ASSERT_EQ(song.Rewind(0), 1);
  const int tick = song.samplesPerTick;
  ASSERT_GT(tick, 0);

  // Render in two parts to look at the sounding voice in between.
  const int frames = (kLeadTicks + kNoteTicks + 4) * tick;
  std::vector<int32_t> mix(2 * size_t(frames));
  // Five ticks is two past the key-on at tick 3, so a voice is sounding when the first part ends.
  const int half = (kLeadTicks + 2) * tick;
  song.Render(mix.data(), half);
  const CVoice* sounding = nullptr;
  for (int i = 0; i < song.voiceCount; ++i) {
    if (song.GetPoolVoice(i)->state != 0) sounding = song.GetPoolVoice(i);
  }
  ASSERT_NE(sounding, nullptr);
  const int volume = sounding->outVolume, pan = sounding->outPan;
  ASSERT_GT(volume, 0);
  song.Render(mix.data() + 2 * size_t(half), frames - half);

  std::vector<int16_t> pcm(mix.size());
  // The count is of int32 samples with both channels interleaved, not of frames.
  ClipMixTo16(pcm.data(), mix.data(), int(mix.size()));
  // The process id keeps parallel runs from writing the same file.
  const fs::path file = fs::temp_directory_path() / ("tolv_song_" + std::to_string(getpid()) + ".wav");
  WriteWave(file, pcm);
  const std::vector<int16_t> back = ReadWave(file);
  fs::remove(file);
  ASSERT_EQ(back, pcm);

  size_t first = 0;
  while (first < back.size() && back[first] == 0) ++first;
  ASSERT_LT(first, back.size());
  // The first nonzero sample, halved to a frame, must fall exactly on the start of tick 3.
  EXPECT_EQ(first / 2, size_t(kLeadTicks) * tick);

  // The level of a 16-bit DC value through the chosen kernel (A = 8).
  int32_t left, right;
  if (c.mixMode == 1) {
    // Kernel 1's channel gains: at pan 0 left is 254 and right 255. A negative pan keeps left at
    // 255 and lowers right, down to 0 at -128.
    const int gl = pan < 0 ? 255 : 254 - 2 * pan, gr = pan < 0 ? 2 * (pan + 128) : 255;
    // For example, dc 8192, volume 127 and pan 0 give (8192*254*127)>>17 = 2016, then
    // (8192*2016)>>13 = 2016.
    left = (c.dc * ((8192 * gl * volume) >> 17)) >> 13;
    right = (c.dc * ((8192 * gr * volume) >> 17)) >> 13;
  } else {
    auto t = [](int i, int j) { return int32_t(i * (j - 128) * 8192); };
    const int rl = (volume * (pan < 0 ? 32640 : 32512 - 256 * pan)) >> 16;
    const int rr = (volume * (pan < 0 ? 256 * (pan + 128) : 32640)) >> 16;
    // Kernel 0 splits the value into a high byte offset by 128 and a low byte. For dc 8192 these
    // are 160 and 0, so the sum is rl*32*8192 minus rl*4096 before the shift by 13.
    left = (t(rl, (c.dc >> 8) + 128) + (t(rl, c.dc & 0xFF) >> 8)) >> 13;
    right = (t(rr, (c.dc >> 8) + 128) + (t(rr, c.dc & 0xFF) >> 8)) >> 13;
  }
  // One tick past the onset, doubled for interleaving: left at mid, right at mid+1.
  const size_t mid = (size_t(kLeadTicks) * tick + tick) * 2;
  EXPECT_EQ(back[mid], left);
  EXPECT_EQ(back[mid + 1], right);
  EXPECT_GT(std::abs(left), std::abs(c.dc) / 4);
  // Silent again after the cut.
  const size_t after = (size_t(kLeadTicks + kNoteTicks) * tick + 8) * 2;
  EXPECT_EQ(back[after], 0);
}

// The negative dc runs kernel 1's right shifts on negative products.
INSTANTIATE_TEST_SUITE_P(Kernels, SongToWave,
                         testing::Values(WaveCase{0, 8192}, WaveCase{1, 8192}, WaveCase{1, -12000}));

}  // namespace
