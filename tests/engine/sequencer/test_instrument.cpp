// Instrument key maps: sample mappings, the key-48 fallback, program and
// instrument redirects, placeholders and freeing.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"

namespace {

class Instrument : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each of the 8 samples gets a name and four bytes of 8-bit data, so mapping can copy names
    // and freeing can clear ready flags.
    song.Create(8, 8, 4, 2, 3);
    const uint8_t pcm[4] = {1, 2, 3, 4};
    for (int i = 0; i < 8; ++i) {
      std::snprintf(song.GetSample(i)->name, 32, "sample %d", i);
      song.GetSample(i)->SetData8(pcm, 4, 48, 8000, 100, 0);
    }
  }
  CInstrument& Ins(int i) { return song.Instruments()[i]; }
  CSample* Smp(int i) { return song.GetSample(i); }

  CSong song;
};

TEST_F(Instrument, MapAllKeys) {
  // With key -1 every key maps to the sample and plays at its own key. The instrument takes the
  // sample's name and is marked in use.
  ASSERT_EQ(Ins(0).MapSample(3, -1, -1), 0);
  for (int key : {0, 48, 60, 127}) {
    EXPECT_EQ(Ins(0).GetSampleForKey(key), Smp(3));
    EXPECT_EQ(Ins(0).keys[key].kind, KeyKindSample);
    EXPECT_EQ(Ins(0).keys[key].key, key);
  }
  EXPECT_STREQ(Ins(0).name, "sample 3");
  EXPECT_EQ(Ins(0).inUse, 1);
  EXPECT_EQ(Ins(0).kind, InstrumentNormal);
}

TEST_F(Instrument, MapOneKeyWithAnotherKeysStep) {
  ASSERT_EQ(Ins(0).MapSample(2, 60, 72), 0);
  EXPECT_EQ(Ins(0).keys[60].kind, KeyKindSample);
  EXPECT_EQ(Ins(0).keys[60].key, 72);
  EXPECT_EQ(Ins(0).keys[60].sample, 2);
  EXPECT_EQ(Ins(0).keys[61].kind, KeyKindEmpty);
  EXPECT_EQ(Ins(0).GetSampleForKey(61), nullptr);
  // All keys shifted: key i plays the step of i - key + playKey.
  ASSERT_EQ(Ins(1).MapSample(2, -12, 0), 0);
  EXPECT_EQ(Ins(1).keys[0].key, 12);
}

TEST_F(Instrument, BadMappingsLeaveTheInstrumentAlone) {
  // A sample outside 0..7 or a key above 127 returns -1 and changes nothing.
  for (auto [sample, key] : {std::pair{-1, 5}, {8, 5}, {0, 128}, {0, 500}}) {
    EXPECT_EQ(Ins(0).MapSample(sample, key, -1), -1);
  }
  EXPECT_EQ(Ins(0).inUse, 0);
  EXPECT_EQ(Ins(0).keys[5].kind, KeyKindEmpty);
}

TEST_F(Instrument, KeyFortyEightFallback) {
  Ins(0).MapSample(4, 48, -1);
  // A sample entry without a sample falls back to key 48, but only while key 48 is itself a sample
  // entry that has a sample.
  Ins(0).keys[60] = {KeyKindSample, 60, -1};
  EXPECT_EQ(Ins(0).GetSampleForKey(60), Smp(4));
  Ins(0).keys[48].sample = -1;
  EXPECT_EQ(Ins(0).GetSampleForKey(60), nullptr);
  Ins(0).keys[48] = {KeyKindProgram, 48, 3};  // not a sample entry: no fallback
  EXPECT_EQ(Ins(0).GetSampleForKey(60), nullptr);
}

TEST_F(Instrument, ProgramRedirect) {
  // Looks up program 5, adding it if needed; a program that was never entered is not added by a
  // key lookup.
  CInstrument* target = song.GetInstrument(5, 0, 0);
  ASSERT_NE(target, nullptr);
  target->MapSample(6, 60, -1);
  CInstrument* source = song.GetInstrument(9, 0, 0);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source, target);
  source->keys[60] = {KeyKindProgram, 60, 5};
  source->inUse = 1;
  EXPECT_EQ(source->GetSampleForKey(60), Smp(6));
  // The word holds program | bank << 16; library 0 has bank 0 only.
  source->keys[60].sample = 5 | 2 << 16;
  EXPECT_EQ(source->GetSampleForKey(60), nullptr);
  source->keys[60].sample = -1;
  EXPECT_EQ(source->GetSampleForKey(60), nullptr);
  // A program nobody entered has no sound, and the lookup adds no instrument.
  const int before = song.instrumentCount;
  source->keys[60].sample = 77 | 1 << 16;
  EXPECT_EQ(source->GetSampleForKey(60), nullptr);
  EXPECT_EQ(song.instrumentCount, before);
  EXPECT_EQ(song.LookupInstrument(77, 1, 0), -1);
}

TEST_F(Instrument, InstrumentRedirectsAndCycles) {
  Ins(2).MapSample(1, -1, -1);
  // A key can redirect to another instrument by index. An index that is the instrument itself,
  // negative or beyond the list gives no sample.
  Ins(0).keys[60] = {KeyKindInstrument, 60, 2};
  EXPECT_EQ(Ins(0).GetSampleForKey(60), Smp(1));

  struct Case {
    const char* what;
    int index;
  } invalid[] = {{"itself", 0}, {"none", -1}, {"beyond", 8}, {"far", 1 << 20}};
  for (auto c : invalid) {
    Ins(0).keys[60] = {KeyKindInstrument, 60, c.index};
    EXPECT_EQ(Ins(0).GetSampleForKey(60), nullptr) << c.what;
  }
  // Two instruments pointing at each other, and a longer ring through a
  // program redirect, end with no sample instead of looping.
  Ins(0).keys[60] = {KeyKindInstrument, 60, 1};
  Ins(1).keys[60] = {KeyKindInstrument, 60, 0};
  EXPECT_EQ(Ins(0).GetSampleForKey(60), nullptr);
  Ins(0).inUse = Ins(1).inUse = 1;
  CInstrument* prog = song.GetInstrument(3, 0, 0);
  const int progIndex = static_cast<int>(prog - song.Instruments());
  prog->keys[60] = {KeyKindInstrument, 60, 0};
  Ins(1).keys[60] = {KeyKindProgram, 60, 3};
  Ins(0).keys[60] = {KeyKindInstrument, 60, 1};
  EXPECT_NE(progIndex, 0);
  EXPECT_EQ(Ins(0).GetSampleForKey(60), nullptr);
}

TEST_F(Instrument, KeysOutsideTheMapAreEmpty) {
  Ins(0).MapSample(1, -1, -1);
  for (int key : {-1, -200, 128, 1000}) {
    EXPECT_EQ(Ins(0).Entry(key).kind, KeyKindEmpty) << key;
    EXPECT_EQ(Ins(0).GetSampleForKey(key), nullptr) << key;
  }
  Ins(0).keys[10] = {KeyKindMidi, 64, 0};
  EXPECT_EQ(Ins(0).GetSampleForKey(10), nullptr);
  // The fixed-step flag on a sample entry still resolves; the entry's sample field picks the
  // sample.
  Ins(0).keys[11] = {KeyKindSample | KeyFixedStep, 0x8000, 5};
  EXPECT_EQ(Ins(0).GetSampleForKey(11), Smp(5));
}

TEST_F(Instrument, ListAndFreeSamples) {
  Ins(0).MapSample(3, -1, -1);
  Ins(0).MapSample(1, 70, -1);
  Ins(0).MapSample(3, 80, -1);
  Ins(0).keys[90] = {KeyKindSample, 90, -1};
  Ins(0).keys[91] = {KeyKindInstrument, 91, 5};
  int32_t list[128];
  // Lists each distinct sample once in first-seen order and ends the list with -1, skipping empty
  // and redirect entries; a null list only counts.
  ASSERT_EQ(Ins(0).ListSamples(list), 2);
  EXPECT_EQ(list[0], 3);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(list[2], -1);
  EXPECT_EQ(Ins(0).ListSamples(nullptr), 2);

  // Frees only the listed samples and clears inUse, but leaves the key map and the samples'
  // format.
  Ins(0).FreeSamples();
  EXPECT_EQ(Ins(0).inUse, 0);
  EXPECT_EQ(Smp(3)->ready, 0);
  EXPECT_EQ(Smp(1)->ready, 0);
  EXPECT_EQ(Smp(2)->ready, 1);
  EXPECT_EQ(Smp(3)->bytesPerSample, 1);
  EXPECT_EQ(Ins(0).keys[60].sample, 3);  // the map still names them
  EXPECT_EQ(Ins(0).GetSampleForKey(60), Smp(3));
}

TEST_F(Instrument, Placeholder) {
  Ins(0).MapSample(2, -1, -1);
  const char longName[] = "a placeholder name longer than thirty-one";
  // Frees the mapped sample, cuts the name to 31 characters, and from then on every key plays the
  // shared PlaceholderSample.
  Ins(0).SetPlaceholder(longName);
  EXPECT_EQ(Ins(0).kind, InstrumentPlaceholder);
  EXPECT_EQ(Ins(0).inUse, 1);
  EXPECT_EQ(std::strlen(Ins(0).name), 31u);
  EXPECT_EQ(0, std::strncmp(Ins(0).name, longName, 31));
  EXPECT_EQ(Smp(2)->ready, 0);
  EXPECT_EQ(Ins(0).GetSampleForKey(5), &PlaceholderSample);
  EXPECT_EQ(PlaceholderSample.ready, 1);
  EXPECT_EQ(PlaceholderSample.attachment, 1);
  // A redirect into a placeholder plays it too.
  Ins(1).keys[5] = {KeyKindInstrument, 5, 0};
  EXPECT_EQ(Ins(1).GetSampleForKey(5), &PlaceholderSample);
}

TEST_F(Instrument, FullSampleNamesAreCutForTheTerminator) {
  // The 32 name bytes have no terminator, so the copy keeps 31. A default instrument has no song,
  // so it finds nothing and cannot map.
  std::memset(Smp(7)->name, 'x', 32);
  Ins(0).MapSample(7, -1, -1);
  EXPECT_EQ(std::strlen(Ins(0).name), 31u);
  CInstrument fresh;
  EXPECT_EQ(fresh.song, nullptr);
  EXPECT_EQ(fresh.GetSampleForKey(1), nullptr);
  EXPECT_EQ(fresh.MapSample(0, -1, -1), -1);
}

}  // namespace
