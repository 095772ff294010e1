// GUS patches written by the tests, and every patch of Debian's freepats.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "MidiFixtures.h"
#include "engine/devices/LiveDevice.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/midi/GusPatch.h"
#include "loading/midi/InstrumentFile.h"

using namespace miditest;

namespace {

class GusPatchTest : public ::testing::Test {
 protected:
  // Each test gets a fresh song, and instrument 0 of it is the one every load fills.
  void SetUp() override {
    song = std::make_unique<CSong>();
    song->Create(16, 16, 8, 2, 3, 0);
    dir = ScratchDir();
    instrument = song->GetInstrument(0, 0, 0);
    ASSERT_NE(instrument, nullptr);
  }
  // Every call writes its waves to the same p.pat, replacing the last patch, and loads that file
  // into the fixture's instrument.
  int Load(const std::vector<GusWave>& waves, int amp = 100, const GusPatchOptions& o = {}) {
    const std::string path = dir + "/p.pat";
    WriteFile(path, GusPatch(waves));
    return LoadGusPatch(instrument, path.c_str(), song.get(), amp, o);
  }
  // Follows the key's entry to the sample number it names.
  CSample* SampleOf(int key) { return song->GetSample(instrument->keys[key].sample); }

  std::unique_ptr<CSong> song;
  std::string dir;
  CInstrument* instrument = nullptr;
};

TEST_F(GusPatchTest, OneWavePlaysEveryKeyFromItsRootFrequency) {
  GusWave w;  // rate 44100, root 261504: key 60 at the recorded pitch
  ASSERT_EQ(Load({w}), 0);
  // With one wave, every key is a plain sample key whose key field is the key itself, so pitch
  // comes from the sample's step table.
  for (int key = 0; key < 128; ++key) {
    EXPECT_EQ(instrument->keys[key].kind, KeyKindSample) << key;
    EXPECT_EQ(instrument->keys[key].key, key);
  }
  CSample* s = SampleOf(60);
  ASSERT_NE(s, nullptr);
  // Steps double per octave: 65536 at base note 60, half of that at 48, twice that at 72.
  EXPECT_EQ(s->steps[60], 65536);
  EXPECT_EQ(s->steps[48], 32768);
  EXPECT_EQ(s->steps[72], 131072);
  EXPECT_EQ(s->rate, 44100);
  EXPECT_EQ(s->baseNote, 60);
  EXPECT_EQ(instrument->inUse, 1);
}

TEST_F(GusPatchTest, RootFrequencyToStep) {
  struct Case {
    int rate;
    uint32_t root;
    int key;
    int32_t step;
  };
  // Halving the rate halves the step, halving the root doubles it, and a root twice as high puts
  // 65536 an octave up at key 72.
  const Case cases[] = {{44100, 261504, 60, 65536},
                        {22050, 261504, 60, 32768},
                        {44100, 130752, 60, 131072},
                        {44100, 523008, 72, 65536}};
  for (const Case& c : cases) {
    // Each case starts from a fresh song, so the instrument holds only that case's waves.
    song->Create(16, 16, 8, 2, 3, 0);
    instrument = song->GetInstrument(0, 0, 0);
    GusWave a, b;
    a.rate = b.rate = c.rate;
    a.root = b.root = c.root;
    a.high = 0xFFFFFFFF;  // a takes every key of the split form
    // With two waves, the key entry carries the step itself and is marked KeyFixedStep; with one
    // wave, the same step sits in the sample's table.
    ASSERT_EQ(Load({a, b}), 0);
    EXPECT_EQ(instrument->keys[c.key].kind, KeyKindSample | KeyFixedStep);
    EXPECT_EQ(instrument->keys[c.key].key, c.step) << c.rate << " " << c.root;
    song->Create(16, 16, 8, 2, 3, 0);
    instrument = song->GetInstrument(0, 0, 0);
    ASSERT_EQ(Load({a}), 0);
    EXPECT_EQ(SampleOf(c.key)->steps[c.key], c.step) << "one wave";
  }
}

TEST_F(GusPatchTest, SplitWavesGoToTheKeysMeantForThem) {
  GusWave low, high;
  low.low = 0;
  low.high = 261000;  // below middle C
  high.low = 261001;
  high.high = 0xFFFFFFFF;
  high.rate = 22050;
  ASSERT_EQ(Load({low, high}), 0);
  // a and b are the sample numbers chosen for one key in each range.
  const int a = instrument->keys[40].sample, b = instrument->keys[80].sample;
  EXPECT_NE(a, b);
  // Keys below 60 fall in the low wave's range, and the rest fall in the high one's.
  for (int key = 0; key < 60; ++key) EXPECT_EQ(instrument->keys[key].sample, a) << key;
  for (int key = 60; key < 128; ++key) EXPECT_EQ(instrument->keys[key].sample, b) << key;
  // Key 48 of the 44100 Hz wave is an octave below its root and gets 32768, the same value as key
  // 60 of the 22050 Hz wave.
  EXPECT_EQ(instrument->keys[48].key, 32768);
  EXPECT_EQ(instrument->keys[60].key, 32768);  // 22050 Hz wave at its root
  // No range holds the key: the nearest root wins, the earliest on a tie.
  GusWave x, y;
  x.low = x.high = 1;
  y.low = y.high = 2;
  x.root = 100000;
  y.root = 1000000;
  ASSERT_EQ(Load({x, y}), 0);
  // Ranges of 1 and 2 hold no key: keys 30 and 40 get the same wave, and key 100 gets a different
  // one.
  EXPECT_EQ(instrument->keys[30].sample, instrument->keys[40].sample);
  EXPECT_NE(instrument->keys[30].sample, instrument->keys[100].sample);
}

TEST_F(GusPatchTest, SixteenBitAndUnsignedData) {
  GusWave w;
  w.modes = 1 | 2 | 4;  // 16-bit unsigned, looped
  // Twelve bytes make six 16-bit frames, and loop bounds given in bytes become frames 1 and 5.
  w.data = {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x34, 0x92, 0, 0x80, 0, 0x80};
  w.loopStart = 2;
  w.loopEnd = 10;
  ASSERT_EQ(Load({w}), 0);
  CSample* s = SampleOf(0);
  EXPECT_EQ(s->bytesPerSample, 2);
  EXPECT_EQ(s->length, 6);
  EXPECT_EQ(s->loopStart, 1);
  EXPECT_EQ(s->loopEnd, 5);
  EXPECT_EQ(s->loopMode, LoopForward);
  const int16_t* d = reinterpret_cast<const int16_t*>(s->data);
  // Unsigned data is turned signed: 0x8000 reads 0, 0xFFFF reads 32767, and 0x0000 reads -32768.
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 0x7FFF);
  EXPECT_EQ(d[2], -32768);

  GusWave b;  // 8-bit signed, ping-pong, fractions
  b.modes = 4 | 8;
  b.fractions = 0x53;
  b.data = {0x00, 0x7F, 0x80, 0x01};
  b.loopStart = 1;
  b.loopEnd = 3;
  ASSERT_EQ(Load({b}), 0);
  s = SampleOf(0);
  EXPECT_EQ(s->bytesPerSample, 1);
  EXPECT_EQ(s->length, 4);
  EXPECT_EQ(s->loopMode, LoopPingPong);
  // The low nibble of fractions goes to the loop start and the high nibble to the loop end, each
  // in the top four bits of its fraction.
  EXPECT_EQ(s->loopStartFrac, 3u << 28);
  EXPECT_EQ(s->loopEndFrac, 5u << 28);
  // 8-bit data is stored with its top bit flipped: 0x00 becomes 0x80, 0x7F becomes 0xFF, and 0x80
  // becomes 0x00.
  EXPECT_EQ(s->data[0], 0x80);
  EXPECT_EQ(s->data[1], 0xFF);
  EXPECT_EQ(s->data[2], 0x00);
}

TEST_F(GusPatchTest, AmplificationScalesTheData) {
  GusWave w;
  w.data = std::vector<uint8_t>(8, 10);
  ASSERT_EQ(Load({w}, 120), 0);
  // An amplification of 120 scales 10 to 12, stored with the top bit flipped as 0x8C.
  EXPECT_EQ(SampleOf(0)->data[0], 0x80 + 12);
}

TEST(GusRates, RateValuesAndTimes) {
  // The value falls by a factor of eight from rate 0x3F to 0x7F; 0xC1 gives 1 and 0x00 gives 0.
  EXPECT_EQ(GusRateValue(0x3F), 32256);
  EXPECT_EQ(GusRateValue(0x7F), 4032);
  EXPECT_EQ(GusRateValue(0xFF), 63);
  EXPECT_EQ(GusRateValue(0x00), 0);
  EXPECT_EQ(GusRateValue(0xC1), 1);
  // A rate of 0 takes no time over no difference, but more than 1e5 over a difference of 1.
  EXPECT_EQ(GusRateTime(0xC1, 10), 40);
  EXPECT_EQ(GusRateTime(0x00, 0), 0);
  EXPECT_GT(GusRateTime(0x00, 1), 1e5);
  // Stage lengths rise with the difference and fall with the rate; a fast
  // stage and a stage of no difference still take a position.
  EXPECT_EQ(GusStagePositions(0x3F, 0), 1);
  EXPECT_EQ(GusStagePositions(0x3F, 255), 1);
  EXPECT_EQ(GusStagePositions(0x00, 0), 1);
  EXPECT_GT(GusStagePositions(0xC1, 200), GusStagePositions(0x8D, 200));
  EXPECT_GT(GusStagePositions(0x8D, 200), GusStagePositions(0x8D, 20));
  // Even the slowest stage over the largest difference leaves room for five stages within 32767
  // positions.
  EXPECT_LE(5 * GusStagePositions(0x00, 255), 32767);  // five stages after point 0
}

TEST_F(GusPatchTest, SustainHoldsAtPointTwoAndReleasesThroughFive) {
  GusWave w;
  // Bit 4 makes the wave looped, as in the 16-bit test; 64 turns the envelope on, and 32 adds the
  // sustain this test checks.
  w.modes = 4 | 32 | 64;
  w.rates[1] = 0x8D;
  w.rates[3] = 0x8D;
  w.offsets[0] = 250;
  w.offsets[1] = 240;
  w.offsets[2] = 240;
  w.offsets[3] = 0;
  ASSERT_EQ(Load({w}), 0);
  CSample* s = SampleOf(0);
  const CEnvelope& e = s->VolumeEnvelope();
  ASSERT_EQ(e.enabled, 1);
  // The points take the wave's six offsets as values, at positions rising from 0.
  ASSERT_EQ(e.pointCount, 6);
  EXPECT_EQ(e.step, 0x80000);
  EXPECT_EQ(e.points[0].position, 0);
  for (int p = 1; p < 6; ++p) EXPECT_GT(e.points[p].position, e.points[p - 1].position) << p;
  for (int p = 0; p < 6; ++p) EXPECT_EQ(e.points[p].value, w.offsets[p]) << p;
  ASSERT_GE(e.segmentCount, 1);
  EXPECT_EQ(e.segments[0].kind, EnvSegSustain);
  EXPECT_EQ(e.segments[0].start, e.points[2].position);
  // With the envelope on, the release rate is 32 times the value of rate 4.
  EXPECT_EQ(s->releaseRate, int32_t(32 * GusRateValue(w.rates[4])));

  // Held, the curve stays at point 2's level; released, it runs to 0.
  CEnvelopeCursor c;
  e.StartCursor(c);
  int32_t v = 0;
  // After 2000 steps of 1, the held cursor must sit at point 2's level.
  for (int i = 0; i < 2000; ++i) v = e.Step(1, c);
  EXPECT_EQ(v, 240);
  c.Release();
  // The loop ends early once the cursor's state drops to 0 or below.
  for (int i = 0; i < 4000 && c.state > 0; ++i) v = e.Step(1, c);
  EXPECT_EQ(v, 0);
}

TEST_F(GusPatchTest, WithoutSustainTheEnvelopeRunsToZero) {
  GusWave w;
  w.modes = 64;
  w.rates[5] = 0xC1;
  ASSERT_EQ(Load({w}), 0);
  const CEnvelope& e = SampleOf(0)->VolumeEnvelope();
  ASSERT_EQ(e.pointCount, 6);
  // Without sustain, the last point is forced to 0 while point 4 keeps its offset, and no sustain
  // segment is made.
  EXPECT_EQ(e.points[5].value, 0);
  EXPECT_EQ(e.points[4].value, w.offsets[4]);
  EXPECT_TRUE(e.segmentCount == 0 || e.segments[0].kind == -1);
  // No envelope bit: no envelope, the release rate from rate 5.
  GusWave plain;
  plain.rates[5] = 0xC1;
  ASSERT_EQ(Load({plain}), 0);
  EXPECT_EQ(SampleOf(0)->VolumeEnvelope().enabled, 0);
  // Without the envelope, the release rate is 16 times the value of rate 5: 16 × 1.
  EXPECT_EQ(SampleOf(0)->releaseRate, 16);
}

TEST_F(GusPatchTest, DamagedPatchesAreRefused) {
  GusWave w;
  // Every damaged case is cut from, or built like, this one good patch.
  std::vector<uint8_t> good = GusPatch({w});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 200)});
  // The cut falls inside the first wave header, which starts at 239.
  cases.push_back({"short wave header", std::vector<uint8_t>(good.begin(), good.begin() + 239 + 50)});
  cases.push_back({"short data", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  // The second argument overrides the written wave count.
  cases.push_back({"no waves", GusPatch({w}, 0)});
  cases.push_back({"negative wave count", GusPatch({w}, 0x90)});
  cases.push_back({"more waves than present", GusPatch({w}, 3)});
  GusWave rootless;
  rootless.root = 0;
  cases.push_back({"root frequency 0", GusPatch({rootless})});
  GusWave huge;
  huge.data.clear();
  std::vector<uint8_t> lying = GusPatch({huge});
  // Sets the length field at +8 of the wave header far beyond the end of the file.
  lying[239 + 8] = 0xFF, lying[239 + 9] = 0xFF, lying[239 + 10] = 0xFF, lying[239 + 11] = 0x7F;
  cases.push_back({"length beyond the file", lying});
  for (const Case& c : cases) {
    const std::string path = dir + "/bad.pat";
    WriteFile(path, c.bytes);
    // Both the file loader and the in-memory reader refuse every case with -1; a file that is not
    // there gives -2 instead.
    EXPECT_EQ(LoadGusPatch(instrument, path.c_str(), song.get(), 100), -1) << c.what;
    EXPECT_EQ(ReadGusPatch(instrument, c.bytes.data(), c.bytes.size(), song.get(), 100), -1) << c.what;
  }
  EXPECT_EQ(LoadGusPatch(instrument, (dir + "/missing.pat").c_str(), song.get(), 100), -2);
}

TEST_F(GusPatchTest, NamesAndTheAddedExtension) {
  WriteFile(dir + "/piano.pat", GusPatch({GusWave{}}));
  const std::string bare = dir + "/piano";
  // The instrument-file loader finds piano.pat from the bare name, and names the instrument after
  // the file it opened.
  ASSERT_EQ(LoadInstrumentFile(instrument, bare.c_str(), song.get(), 100), 0);
  EXPECT_STREQ(instrument->name, "piano.pat");
  ASSERT_EQ(LoadGusPatch(instrument, bare.c_str(), song.get(), 100), 0);
  // LoadGusPatch names the instrument from the path as given: its first 31 characters, in upper
  // case.
  std::string upper = bare.substr(0, 31);
  for (char& ch : upper) ch = char(toupper((unsigned char)ch));
  EXPECT_EQ(std::string(instrument->name), upper);
  // The instrument-file loader returns -1 when it finds no file, where LoadGusPatch returns -2.
  EXPECT_EQ(LoadInstrumentFile(instrument, (dir + "/none").c_str(), song.get(), 100), -1);
}

TEST_F(GusPatchTest, MidiModeMapsMidiKeysWithoutOpeningAFile) {
  song->midiMode = 1;
  // The path is never opened, and every key maps to the MIDI key of the same number.
  ASSERT_EQ(LoadGusPatch(instrument, "/nonexistent/x.pat", song.get(), 100), 0);
  for (int key = 0; key < 128; ++key) {
    EXPECT_EQ(instrument->keys[key].kind, KeyKindMidi);
    EXPECT_EQ(instrument->keys[key].key, key);
  }
  EXPECT_EQ(instrument->inUse, 1);
}

TEST_F(GusPatchTest, DrumNoteFillsOneKeyAtTheRecordedPitch) {
  GusWave w;
  w.rate = 22050;
  w.root = 100000;
  w.modes = 4 | 32 | 64;
  w.loopStart = 0;
  w.loopEnd = 32;
  GusPatchOptions drum;
  drum.drumNote = 36;
  ASSERT_EQ(Load({w}, 100, drum), 0);
  // Only key 36 is filled, with the step of a 22050 Hz wave at its root; the loop and the envelope
  // are dropped.
  EXPECT_EQ(instrument->keys[36].kind, KeyKindSample | KeyFixedStep);
  EXPECT_EQ(instrument->keys[36].key, 32768);
  EXPECT_EQ(instrument->keys[35].kind, KeyKindEmpty);
  CSample* s = SampleOf(36);
  EXPECT_EQ(s->loopMode, LoopNone);
  EXPECT_EQ(s->VolumeEnvelope().enabled, 0);
}

TEST_F(GusPatchTest, WaveFilesLoadAsOneSampleOnAllKeys) {
  // A RIFF header up to the fmt chunk's 16-byte size; the six fmt fields follow in WAV order:
  // format 1, one channel, 22050 Hz, 22050 bytes a second, 1-byte frames and 8 bits.
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                              'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
  Le(wav, 1, 2);
  Le(wav, 1, 2);
  Le(wav, 22050, 4);
  Le(wav, 22050, 4);
  Le(wav, 1, 2);
  Le(wav, 8, 2);
  wav.insert(wav.end(), {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4});
  // The mixed-case extension is still recognised, and the instrument name keeps its case.
  WriteFile(dir + "/Hit.WaV", wav);
  ASSERT_EQ(LoadInstrumentFile(instrument, (dir + "/Hit.WaV").c_str(), song.get(), 100), 0);
  EXPECT_STREQ(instrument->name, "Hit.WaV");
  EXPECT_EQ(instrument->keys[10].kind, KeyKindSample);
  EXPECT_EQ(SampleOf(10)->length, 4);
  EXPECT_EQ(LoadInstrumentFile(instrument, (dir + "/missing.wav").c_str(), song.get(), 100), -1);
}

TEST(GusFreepats, EveryPatchLoads) {
  const std::filesystem::path root = "/usr/share/midi/freepats";
  // Skips when the freepats folder is absent, so the suite still runs without it.
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "freepats is not installed";
  int loaded = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".pat") continue;
    CSong song;
    song.Create(16, 4, 8, 1, 2, 0);
    CInstrument* instrument = song.GetInstrument(0, 0, 0);
    // Each patch loads into a fresh song, and every one of its 128 keys must resolve to a ready
    // sample.
    ASSERT_EQ(LoadInstrumentFile(instrument, entry.path().c_str(), &song, 100), 0) << entry.path();
    for (int key = 0; key < 128; ++key) {
      CSample* s = instrument->GetSampleForKey(key);
      ASSERT_NE(s, nullptr) << entry.path() << " key " << key;
      EXPECT_EQ(s->ready, 1);
    }
    ++loaded;
  }
  // At least 128 patches must load, so a nearly empty folder does not pass.
  EXPECT_GE(loaded, 128);
}

}  // namespace

#include "CSoundDevice.h"

namespace {

TEST_F(GusPatchTest, TheDevicesLoadPatchSlotLoadsPatches) {
  // The instrument-file reader the player's songs are given.
  static const SongServices services{nullptr, &LoadInstrumentFile, nullptr, nullptr, 1.0};
  song->SetServices(services);
  WriteFile(dir + "/slot.pat", GusPatch({GusWave{}}));
  CLiveDevice* device = new CLiveDevice(song.get());
  EXPECT_EQ(device->LoadPatch(3, (dir + "/slot.pat").c_str()), 0);
  EXPECT_EQ(device->LoadPatch(4, (dir + "/none.pat").c_str()), -1);
  // Deleting the device leaves the instrument in the song, where FindInstrument still reaches it
  // at program 3.
  delete device;
  CInstrument* i = song->FindInstrument(3, 0, 0);
  ASSERT_NE(i, nullptr);
  EXPECT_NE(i->GetSampleForKey(60), nullptr);
  EXPECT_STREQ(i->name, "slot.pat");
}

// The slot hands the name to the instrument-file reader as it stands: a
// name without an extension is its ".pat", and in MIDI mode no file is
// needed. A file that does not load leaves the program without an
// instrument.
TEST_F(GusPatchTest, TheDevicesLoadPatchSlotOpensWhatTheReaderOpens) {
  static const SongServices services{nullptr, &LoadInstrumentFile, nullptr, nullptr, 1.0};
  song->SetServices(services);
  WriteFile(dir + "/bare.pat", GusPatch({GusWave{}}));
  const struct {
    const char* what;
    const char* file;
    int32_t midiMode;
    int32_t result;
    int32_t firstKind;  // of key 0's entry; -1: no instrument
  } cases[] = {
      {"a bare name", "bare", 0, 0, KeyKindSample},
      {"MIDI mode", "none.pat", 1, 0, KeyKindMidi},
      {"a missing file", "none.pat", 0, -1, -1},
  };
  // Each case uses the next program, 4 to 6, so no case sees another case's instrument.
  int32_t program = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    song->midiMode = c.midiMode;
    CLiveDevice device(song.get());
    EXPECT_EQ(device.LoadPatch(++program, (dir + "/" + c.file).c_str()), c.result);
    const CInstrument* i = song->FindInstrument(program, 0, 0);
    // A null result counts as -1, matching the cases that expect no instrument.
    EXPECT_EQ(i ? i->keys[0].kind : -1, c.firstKind);
  }
}

}  // namespace
