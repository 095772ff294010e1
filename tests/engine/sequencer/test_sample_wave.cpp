// Loading samples from RIFF WAVE files: PCM written here, compressed files
// made with sox and compared with sox's own decoding.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/sequencer/Sample.h"
#include "engine/sequencer/WaveDecoders.h"

namespace {

namespace fs = std::filesystem;

// Builds little-endian RIFF bytes; each call returns *this so calls can be chained. U16 keeps only
// the low 16 bits, and U32 writes the low half first.
struct Bytes : std::vector<uint8_t> {
  Bytes& Tag(const char* id) {
    insert(end(), id, id + 4);
    return *this;
  }
  Bytes& U16(unsigned v) {
    push_back(v & 0xFF);
    push_back(v >> 8 & 0xFF);
    return *this;
  }
  Bytes& U32(uint32_t v) {
    U16(v & 0xFFFF);
    return U16(v >> 16);
  }
  Bytes& Raw(const std::vector<uint8_t>& b) {
    insert(end(), b.begin(), b.end());
    return *this;
  }
};

// Writes a chunk header and body. claimed, when 0 or more, replaces the real size to make a chunk
// that claims more than it holds. An odd-sized body gets a pad byte, which is not counted in the
// size.
Bytes Chunk(const char* id, const std::vector<uint8_t>& body, bool pad = true, int64_t claimed = -1) {
  Bytes c;
  c.Tag(id).U32(claimed >= 0 ? static_cast<uint32_t>(claimed) : static_cast<uint32_t>(body.size())).Raw(body);
  if (pad && (body.size() & 1)) c.push_back(0);
  return c;
}

// Writes the 16-byte format body. The block align is channels × bits / 8 and the byte rate is rate
// × align; for example, 2 channels of 16 bits at 22050 give 4 and 88200.
Bytes Fmt(unsigned tag, unsigned channels, uint32_t rate, unsigned bits) {
  Bytes f;
  const unsigned align = channels * bits / 8;
  f.U16(tag).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits);
  return f;
}

// The RIFF size counts the "WAVE" tag plus every chunk.
Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  body.Tag("WAVE");
  for (const Bytes& c : chunks) body.Raw(c);
  Bytes file;
  file.Tag("RIFF").U32(static_cast<uint32_t>(body.size())).Raw(body);
  return file;
}

class SampleWave : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name keeps test processes that run at the same time apart.
    // TearDown removes the directory.
    dir_ = fs::temp_directory_path() / ("tolv_wave_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // LoadWave reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

int16_t Word(const CSample& s, int i) { return static_cast<int16_t>(s.data[2 * i] | s.data[2 * i + 1] << 8); }

// The 8 bytes hold 8 / (channels × bits / 8) frames. PCM stays interleaved, with its own channel
// count. Rate 22050 is half of 44100, so key 60 at base note 48 steps 32768.
TEST_F(SampleWave, PcmFormats) {
  const std::vector<uint8_t> pcm = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  struct Case {
    unsigned channels, bits;
    int frames, bytesPerSample;
  } cases[] = {{1, 8, 8, 1}, {2, 8, 4, 1}, {1, 16, 4, 2}, {2, 16, 2, 2}};
  for (const Case& c : cases) {
    const std::string path =
        Write("pcm.wav", Riff({Chunk("fmt ", Fmt(1, c.channels, 22050, c.bits)), Chunk("data", pcm)}));
    CSample s;
    ASSERT_EQ(s.LoadWave(path.c_str()), 0) << c.channels << "x" << c.bits;
    EXPECT_EQ(s.ready, 1);
    EXPECT_EQ(s.length, c.frames);
    EXPECT_EQ(s.channels, c.channels);
    EXPECT_EQ(s.bytesPerSample, c.bytesPerSample);
    EXPECT_EQ(s.rate, 22050);
    EXPECT_EQ(s.baseNote, 48);
    EXPECT_EQ(0, std::memcmp(s.data, pcm.data(), pcm.size()));  // 8-bit stays unsigned, 16-bit signed
    EXPECT_EQ(s.steps[60], 32768);
  }
}

// Chunks are found by identifier in any order, past odd-sized chunks that have pad bytes. data[3]
// is the guard repeating the last frame, 0xB0.
TEST_F(SampleWave, ChunksAreFoundByIdentifierWithPadBytes) {
  const std::vector<uint8_t> odd = {1, 2, 3};
  const std::vector<uint8_t> pcm = {0x90, 0xA0, 0xB0};
  const std::string path = Write(
      "chunks.wav", Riff({Chunk("LIST", odd), Chunk("fmt ", Fmt(1, 1, 11025, 8)), Chunk("fact", {4, 0, 0, 0}),
                          Chunk("junk", {9}), Chunk("data", pcm), Chunk("smpl", odd)}));
  CSample s;
  ASSERT_EQ(s.LoadWave(path.c_str()), 0);
  EXPECT_EQ(s.length, 3);
  EXPECT_EQ(s.data[2], 0xB0);
  EXPECT_EQ(s.data[3], 0xB0);  // guard
}

// The data chunk claims 100000 bytes but the file holds 10, so only 5 frames of 16-bit data load.
TEST_F(SampleWave, TruncatedDataIsClampedToTheFile) {
  const std::vector<uint8_t> pcm(10, 0x40);
  const std::string path =
      Write("short.wav", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16)), Chunk("data", pcm, false, 100000)}));
  CSample s;
  ASSERT_EQ(s.LoadWave(path.c_str()), 0);
  EXPECT_EQ(s.length, 5);
}

// Each refused file returns 1 and also drops the sample's earlier data. Byte 0 is the start of
// "RIFF" and byte 8 the start of "WAVE".
TEST_F(SampleWave, RefusedFiles) {
  const std::vector<uint8_t> pcm(16, 0);
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"not RIFF",
       [&] {
         Bytes b = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", pcm)});
         b[0] = 'X';
         return b;
       }()},
      {"not WAVE",
       [&] {
         Bytes b = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", pcm)});
         b[8] = 'A';
         return b;
       }()},
      {"24-bit", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 24)), Chunk("data", pcm)})},
      {"three channels", Riff({Chunk("fmt ", Fmt(1, 3, 8000, 8)), Chunk("data", pcm)})},
      {"no data chunk", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8))})},
      {"no format chunk", Riff({Chunk("data", pcm)})},
      {"short format chunk", Riff({Chunk("fmt ", {1, 0, 1, 0}), Chunk("data", pcm)})},
      {"unknown codec", Riff({Chunk("fmt ", Fmt(0x55, 1, 8000, 0)), Chunk("data", pcm)})},
      {"rate 0", Riff({Chunk("fmt ", Fmt(1, 1, 0, 8)), Chunk("data", pcm)})},
      {"header only",
       [] {
         Bytes b;
         b.Tag("RIFF");
         return b;
       }()},
  };
  for (Case& c : cases) {
    const std::string path = Write("bad.wav", c.file);
    CSample s;
    const uint8_t old[] = {1, 2};
    s.SetData8(old, 2, 48, 8000, 100, 0);
    EXPECT_EQ(s.LoadWave(path.c_str()), 1) << c.what;
    EXPECT_EQ(s.ready, 0) << c.what;
    EXPECT_EQ(s.data, nullptr) << c.what;
  }
  // A null path, an empty path and a file that does not exist are all refused with 1.
  CSample s;
  EXPECT_EQ(s.LoadWave(nullptr), 1);
  EXPECT_EQ(s.LoadWave(""), 1);
  EXPECT_EQ(s.LoadWave(Path("missing.wav").c_str()), 1);
}

// The name holds the first 31 characters of the path plus its terminator.
TEST_F(SampleWave, NameKeepsRoomForItsTerminator) {
  const std::string path = Write("a_rather_long_file_name_for_a_sample.wav",
                                 Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", {0x80, 0x80})}));
  CSample s;
  ASSERT_EQ(s.LoadWave(path.c_str()), 0);
  EXPECT_EQ(std::strlen(s.name), 31u);
  EXPECT_EQ(0, std::strncmp(s.name, path.c_str(), 31));
}

// sox decodes the file to raw 16-bit samples (all channels interleaved).
bool SoxDecode(const std::string& wav, const std::string& raw, std::vector<int16_t>& out) {
  // The paths are single-quoted for the shell. Any error output from sox is discarded, so only the
  // exit status counts.
  const std::string cmd = "sox '" + wav + "' -t raw -e signed-integer -b 16 -L '" + raw + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An odd trailing byte is dropped rather than read past.
  out.resize(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return true;
}

struct SoxCase {
  const char* encoding;
  int channels;
  int rate;
};

// Compressed files load as mono 16-bit, with stereo averaged as (left + right) / 2. Each value
// must equal sox's value divided by 32 using integer division, which truncates toward zero, so
// 1000 becomes 31 and -1000 becomes -31.
TEST_F(SampleWave, CompressedFilesMatchSoxAtOneThirtySecond) {
  if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox not installed";
  const SoxCase cases[] = {{"ima-adpcm", 1, 8000}, {"ms-adpcm", 1, 11025}, {"ima-adpcm", 2, 22050},
                           {"ms-adpcm", 2, 8000},  {"a-law", 1, 8000},     {"u-law", 1, 8000}};
  for (const SoxCase& c : cases) {
    const std::string wav = Path(std::string(c.encoding) + std::to_string(c.channels) + ".wav");
    const std::string make = "sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                             " -e " + c.encoding + " '" + wav +
                             "' synth 0.2 sine 440 sine 1250 vol 0.9 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    std::vector<int16_t> reference;
    ASSERT_TRUE(SoxDecode(wav, Path("ref.raw"), reference));

    CSample s;
    ASSERT_EQ(s.LoadWave(wav.c_str()), 0) << c.encoding;
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.bytesPerSample, 2);
    EXPECT_EQ(s.rate, c.rate);
    EXPECT_EQ(s.loopMode, 0);
    EXPECT_EQ(s.baseNote, 48);
    ASSERT_EQ(s.length * c.channels, static_cast<int>(reference.size())) << c.encoding;
    int mismatches = 0;
    for (int i = 0; i < s.length; ++i) {
      int expected = reference[i * c.channels];
      if (c.channels == 2) expected = (expected + reference[i * 2 + 1]) / 2;  // mixed down
      // Every mismatch is counted, but only the first five are reported.
      if (Word(s, i) != expected / 32 && mismatches++ < 5)
        ADD_FAILURE() << c.encoding << " frame " << i << ": " << Word(s, i) << " vs " << expected / 32;
    }
    EXPECT_EQ(mismatches, 0) << c.encoding;
    EXPECT_EQ(Word(s, s.length), Word(s, s.length - 1));  // guard
  }
}

// Microsoft ADPCM from a hostile file: the largest coefficients and samples
// overflow 32-bit products, and a step that keeps growing overflows too.
// The decoder saturates as the format's 16-bit samples and step do.
TEST_F(SampleWave, MsAdpcmSaturatesInsteadOfOverflowing) {
  // A mono block of 15 bytes at 4 bits. The 8 extra bytes give 18 frames per block and one
  // coefficient pair, both -32768.
  Bytes fmt;
  fmt.U16(WaveFormatMsAdpcm).U16(1).U32(8000).U32(4000).U16(15).U16(4);
  fmt.U16(8).U16(18).U16(1).U16(0x8000).U16(0x8000);  // cbSize, frames per block, one pair -32768, -32768
  // A 7-byte header (a predictor index, the step and two samples) plus 8 code bytes fills the
  // 15-byte block align. That gives 2 + 16 = 18 frames.
  Bytes block;
  block.push_back(0);                           // coefficient pair 0
  block.U16(0x7FFF).U16(0x8000).U16(0x8000);    // step, sample 1, sample 2
  block.insert(block.end(), 8, uint8_t(0x77));  // sixteen codes of +7
  const std::string path = Write("msadpcm.wav", Riff({Chunk("fmt ", fmt), Chunk("data", block)}));
  CSample s;
  ASSERT_EQ(s.LoadWave(path.c_str()), 0);
  ASSERT_EQ(s.length, 18);
  // The two header samples come out first, scaled by 1/32 like every loaded value.
  EXPECT_EQ(Word(s, 0), -32768 / 32);
  EXPECT_EQ(Word(s, 1), -32768 / 32);
  // (-32768 x -32768) x 2 / 256 is far above the 16-bit range, as is the
  // next prediction plus 7 steps; the one after is far below it.
  const int cycle[3] = {32767 / 32, 32767 / 32, -32768 / 32};
  // After saturation the output repeats every three frames: high, high, low.
  for (int i = 2; i < 18; ++i) EXPECT_EQ(Word(s, i), cycle[(i - 2) % 3]) << "frame " << i;
}

// 0x00 and 0x80 decode to equal magnitudes of opposite sign in mu-law, as 0xD5 and 0x55 do in
// A-law.
TEST(WaveDecoders, G711KnownValues) {
  EXPECT_EQ(DecodeMuLaw(0xFF), 0);
  EXPECT_EQ(DecodeMuLaw(0x00), -32124);
  EXPECT_EQ(DecodeMuLaw(0x80), 32124);
  EXPECT_EQ(DecodeALaw(0xD5), 8);
  EXPECT_EQ(DecodeALaw(0x55), -8);
  EXPECT_EQ(DecodeALaw(0xAA), 32256);
}

// The fields are in fmt-chunk order. A valid IMA mono block of 36 bytes holds one header sample
// plus 32 bytes × 2 codes = 65 samples. Out of 40 bytes, the last 4 do not make a whole block.
TEST(WaveDecoders, BadParametersFailLikeAnUnopenableCodec) {
  std::vector<int16_t> out;
  const uint8_t data[64] = {};
  WaveFormat ima{WaveFormatImaAdpcm, 1, 8000, 4000, 2, 4};  // block smaller than its header
  EXPECT_FALSE(DecodeCompressedWave(ima, data, sizeof data, out));
  WaveFormat ms{WaveFormatMsAdpcm, 1, 8000, 4000, 32, 4};  // no coefficient table
  EXPECT_FALSE(DecodeCompressedWave(ms, data, sizeof data, out));
  WaveFormat alaw16{WaveFormatALaw, 1, 8000, 16000, 2, 16};
  EXPECT_FALSE(DecodeCompressedWave(alaw16, data, sizeof data, out));
  WaveFormat imaOk{WaveFormatImaAdpcm, 1, 8000, 4000, 36, 4};
  EXPECT_TRUE(DecodeCompressedWave(imaOk, data, 40, out));  // one whole block; the rest is dropped
  EXPECT_EQ(out.size(), 65u);
}

}  // namespace
