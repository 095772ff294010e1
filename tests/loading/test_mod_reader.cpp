// The MOD reader on tiny modules written by the tests: magic table, header
// fields, samples, cell rules, order flow and the song loop.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LoaderInfo.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/ModFixture.h"
#include "loading/mod/ModFile.h"
#include "loading/mod/ModPeriods.h"
#include "loading/mod/ModReader.h"
#include "support/StreamValidator.h"

using modtest::Cell;
using modtest::TinyMod;

namespace {

// Encodes the module and reads it with every load step into a fresh song. result, when given,
// receives the reader's return value, which the tests below expect to be 0 on success and 1 on
// refusal.
std::unique_ptr<CSong> Load(const TinyMod& mod, int* result = nullptr) {
  auto song = std::make_unique<CSong>();
  std::vector<uint8_t> bytes = mod.Bytes();
  int r = ModReaderMemory(song.get(), bytes.data(), bytes.size(), LoadFlagAll);
  if (result) *result = r;
  return song;
}

// Gives "(none)" for a missing or unfinished track. Otherwise it validates up to 1 << 24 bytes of
// the stream and describes the validated prefix as text such as "pan-128 ls0 n24 w6 le end end".
std::string Track(CSong& song, int track) {
  CTrack* t = song.GetTrack(track);
  if (!t || !t->finished) return "(none)";
  tolvtest::StreamCheck c = tolvtest::ValidateStream(t->data, 1u << 24);
  return modtest::Describe(t->data, c.bytes);
}

// A one-row song: the cells of row 0 (and more rows when given), the
// pattern ended by a break on the last channel at breakRow.
TinyMod OneRow(std::vector<std::pair<int, Cell>> channel0Rows, int breakRow = 0) {
  TinyMod m;
  for (auto& [row, c] : channel0Rows) m.Set(0, row, 0, c);
  // The break sits on channel 3, so it never shares a cell with the channel 0 cells under test.
  // Sample 0 gets 8 words so that notes have a sample.
  m.Set(0, breakRow, 3, Cell{0, 0, 0xD, 0});
  m.samples[0].words = 8;
  return m;
}

}  // namespace

// Each magic is checked twice: by table lookup, and by a full load in which zero channels must
// mean refusal. An accepted song has one track per channel plus track 0, the conductor.
TEST(ModMagic, ChannelCountsAndRefusals) {
  struct Case {
    const char* magic;
    int channels;
  } cases[] = {{"M.K.", 4}, {"FLT4", 4},  {"M!K!", 4}, {"FLT8", 8},  {"OCTA", 8},
               {"6CHN", 6}, {"16CH", 16}, {"TDZ3", 3}, {"64CH", 64}, {"1CHN", 1},
               {"0CHN", 0}, {"65CH", 0},  {"ABCD", 0}, {"TDZ0", 0},  {"99CH", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ModChannelsFromMagic(reinterpret_cast<const uint8_t*>(c.magic)), c.channels) << c.magic;
    TinyMod m;
    m.magic = c.magic;
    // Refused magics are written with 4 channels, so the refusal comes from the magic alone.
    m.channels = c.channels ? c.channels : 4;
    int r = -1;
    auto song = Load(m, &r);
    EXPECT_EQ(r, c.channels ? 0 : 1) << c.magic;
    if (c.channels) {
      EXPECT_EQ(song->channelCount, c.channels) << c.magic;
      EXPECT_EQ(song->trackCount, c.channels + 1) << c.magic;
      EXPECT_TRUE(tolvtest::ValidateSongTracks(*song)) << c.magic;
    }
  }
}

// 1712 maps to note 12, 856 to 24 and 428 to 36, twelve notes per halving of the period. Periods
// above 1712 stay at 12 and those below 28 stay at 83.
TEST(ModPeriods, NoteIsFirstEntryAtOrBelowThePeriod) {
  struct Case {
    int period, note;
  } cases[] = {{4000, 12}, {1712, 12}, {1711, 13}, {908, 23}, {907, 23}, {856, 24},
               {428, 36},  {214, 48},  {113, 59},  {28, 83},  {27, 83},  {1, 83}};
  for (const Case& c : cases) EXPECT_EQ(ModNoteFromPeriod(c.period), c.note) << c.period;
}

TEST(ModHeader, RefusesShortFilesAndCutPatterns) {
  TinyMod m;
  m.orders = {0, 5};  // pattern 5 is referenced only beyond the song length
  m.songLength = 1;
  std::vector<uint8_t> bytes = m.Bytes();
  auto song = std::make_unique<CSong>();
  // Every cut short of the pattern end is refused, and a file ending exactly at PatternEnd loads
  // without any sample data. A path that cannot be opened is refused with 1.
  for (size_t cut : {size_t(0), size_t(100), size_t(1083), size_t(1084), m.PatternEnd() - 1}) {
    EXPECT_EQ(ModReaderMemory(song.get(), bytes.data(), cut, LoadFlagAll), 1) << cut;
  }
  EXPECT_EQ(ModReaderMemory(song.get(), bytes.data(), m.PatternEnd(), LoadFlagAll), 0);
  EXPECT_EQ(ModReader(song.get(), "/nonexistent/song.mod", LoadFlagAll), 1);
}

TEST(ModHeader, SongLengthClampedToTheOrderTable) {
  TinyMod m;
  m.songLength = 200;
  m.orders.assign(128, 0);
  int r = -1;
  auto song = Load(m, &r);
  ASSERT_EQ(r, 0);
  // A length of 200 is cut to the 128-entry table, and songLength counts ticks: 128 orders * 64
  // rows * speed 6 = 49152.
  EXPECT_EQ(song->songLength, 128 * 64 * 6);
  EXPECT_TRUE(tolvtest::ValidateSongTracks(*song));
}

TEST(ModHeader, TitleTakesTwentyBytes) {
  TinyMod m;
  m.title = "abcdefghijklmnopqrstuvwxyz";
  auto song = Load(m);
  EXPECT_STREQ(song->title, "abcdefghijklmnopqrst");
}

TEST(ModSamples, FieldsLoopsAndLongSamples) {
  TinyMod m;
  // The fields are length in words, finetune nibble, volume, loop start and loop length in words,
  // then the name. Byte counts are twice the words, so 8 words gives length 16.
  m.samples[0] = {8, 0, 64, 0, 0, "first"};
  m.samples[1] = {8, 0x0F, 80, 0, 1, ""};              // loop of 2 bytes: none; volume above 64
  m.samples[2] = {20, 8, 32, 10, 20, ""};              // loop cut to the sample's end
  m.samples[3] = {0xFFFF, 1, 10, 0x8000, 0x7FFF, ""};  // 131070 bytes, 32-bit counts
  m.samples[4] = {16, 0, 64, 20, 4, ""};               // loop starts past the end
  m.samples[5] = {16, 0, 64, 2, 4, ""};                // a plain loop
  int r = -1;
  auto song = Load(m, &r);
  ASSERT_EQ(r, 0);
  CSample* s0 = song->GetSample(0);
  EXPECT_STREQ(s0->name, "first");
  // Volume is multiplied by 4 and capped, so 64 and 80 both give 256 and 32 gives 128.
  EXPECT_EQ(s0->channelVolume, 256);
  EXPECT_EQ(s0->pitchMode, PitchAmiga);
  EXPECT_EQ(s0->length, 16);
  // A loop length of 0 words, like one of 1 word, leaves the sample unlooped.
  EXPECT_EQ(s0->loopMode, LoopNone);
  CSample* s1 = song->GetSample(1);
  EXPECT_EQ(s1->channelVolume, 256);
  // Finetune nibble 0x0F gives 85 and nibble 8 gives 680, as the assertions state.
  EXPECT_EQ(s1->fineTune, 85);
  EXPECT_EQ(s1->loopMode, LoopNone);
  CSample* s2 = song->GetSample(2);
  EXPECT_EQ(s2->fineTune, -8 * -85);
  EXPECT_EQ(s2->channelVolume, 128);
  EXPECT_EQ(s2->loopMode, LoopForward);
  // The loop starts at 10 words, byte 20. Its 20 words would end at byte 60, so it is cut to the
  // sample's 40 bytes.
  EXPECT_EQ(s2->loopStart, 20);
  EXPECT_EQ(s2->loopEnd, 40);
  CSample* s3 = song->GetSample(3);
  // 0xFFFF words is 131070 bytes. The loop starts at 0x8000 words, byte 65536, and ends at 65536 +
  // 2 * 0x7FFF = 131070, counts beyond 16 bits.
  EXPECT_EQ(s3->length, 131070);
  EXPECT_EQ(s3->loopMode, LoopForward);
  EXPECT_EQ(s3->loopStart, 65536);
  EXPECT_EQ(s3->loopEnd, 131070);
  // The loop start, byte 40, lies past the 32-byte sample, so there is no loop.
  EXPECT_EQ(song->GetSample(4)->loopMode, LoopNone);
  CSample* s5 = song->GetSample(5);
  EXPECT_EQ(s5->loopMode, LoopForward);
  // Start 2 words gives byte 4, and 4 words of loop end at byte 12.
  EXPECT_EQ(s5->loopStart, 4);
  EXPECT_EQ(s5->loopEnd, 12);
  // One instrument per sample, over every key.
  CInstrument* ins = song->GetInstrument(5, 0, 0);
  ASSERT_NE(ins, nullptr);
  EXPECT_EQ(ins->GetSampleForKey(0), s5);
  EXPECT_EQ(ins->GetSampleForKey(127), s5);
}

TEST(ModSamples, FileEndingInsideTheSampleDataStillLoads) {
  TinyMod m;
  m.samples[0].words = 1000;
  std::vector<uint8_t> bytes = m.Bytes();
  auto song = std::make_unique<CSong>();
  // The file stops 10 bytes into 2000 bytes of sample data, yet the load succeeds and the length
  // keeps the header's 2000.
  ASSERT_EQ(ModReaderMemory(song.get(), bytes.data(), m.PatternEnd() + 10, LoadFlagAll), 0);
  EXPECT_EQ(song->GetSample(0)->length, 2000);
}

// Channel 0's track of a song whose only pattern ends after its cells.
struct CellCase {
  const char* name;
  std::vector<std::pair<int, Cell>> rows;
  int breakRow;
  // The expected text between "ls0" and "le" on track 1, which is channel 0.
  const char* channel0;   // events between the loop start and the loop end
  const char* conductor;  // null: the plain conductor
};

class ModCellRules : public ::testing::TestWithParam<CellCase> {};

// The conductor defaults to tempo 125, base 2500 and a wait of 6 ticks per row through the break
// row, so break row 1 gives w12. Channel 0 is panned to -128.
TEST_P(ModCellRules, ChannelTrack) {
  const CellCase& c = GetParam();
  int r = -1;
  auto song = Load(OneRow(c.rows, c.breakRow), &r);
  ASSERT_EQ(r, 0);
  ASSERT_TRUE(tolvtest::ValidateSongTracks(*song));
  EXPECT_EQ(Track(*song, 1), std::string("pan-128 ls0 ") + c.channel0 + " le end end");
  std::string conductor =
      c.conductor ? c.conductor : "tempo125 base2500 ls0 w" + std::to_string(6 * (c.breakRow + 1));
  EXPECT_EQ(Track(*song, 0), conductor + " le end end");
  // Channel 1 keeps its own pan and the row waits.
  EXPECT_EQ(Track(*song, 2).substr(0, 12), "pan127 ls0 w");
}

// Period 856 with sample 1 shows as "ins0 n24", since sample numbers count from 1 in the cell.
const Cell kNote{856, 1, 0, 0};

// Among the cases, C40 gives vol255 and C10 vol64, and 9xx with 2 gives off512. A20 gives svol8 on
// each of six ticks and A01 gives svol-4, while EA2 and EB3 give one step of 16 or -24. EC9 and
// ED9 clamp to tick 5 of speed 6. F20 sets speed 32 and F21 sets tempo 33. Sample 32 is dropped
// but its note still plays.
INSTANTIATE_TEST_SUITE_P(
    Cells, ModCellRules,
    ::testing::Values(
        CellCase{"Note", {{0, kNote}}, 0, "ins0 n24 w6", nullptr},
        CellCase{"NoSampleNoNote", {{0, {0, 0, 0, 0}}}, 0, "w6", nullptr},
        CellCase{"SampleBeyond31Ignored", {{0, {856, 32, 0, 0}}}, 0, "n24 w6", nullptr},
        CellCase{"C40", {{0, {0, 0, 0xC, 0x40}}}, 0, "vol255 w6", nullptr},
        CellCase{"C10", {{0, {0, 0, 0xC, 0x10}}}, 0, "vol64 w6", nullptr},
        CellCase{"SampleOffset", {{0, {856, 0, 0x9, 2}}}, 0, "n24 sel24:off512 w6", nullptr},
        CellCase{"OffsetWithoutNote", {{0, {0, 0, 0x9, 2}}}, 0, "w6", nullptr},
        CellCase{"Slide3FromLastNote", {{0, {428, 0, 0x3, 0x10}}}, 0, "sel0:slide36 w6", nullptr},
        CellCase{"Slide5WithVolumeDown",
                 {{0, {428, 0, 0x5, 0x02}}},
                 0,
                 "sel0:slide36 svol-8 w1 svol-8 w1 svol-8 w1 svol-8 w1 svol-8 w1 svol-8 w1",
                 nullptr},
        CellCase{"A20",
                 {{0, {0, 0, 0xA, 0x20}}},
                 0,
                 "svol8 w1 svol8 w1 svol8 w1 svol8 w1 svol8 w1 svol8 w1",
                 nullptr},
        CellCase{"A00RepeatsMemory",
                 {{0, {0, 0, 0xA, 0x01}}, {1, {0, 0, 0xA, 0x00}}},
                 1,
                 "svol-4 w1 svol-4 w1 svol-4 w1 svol-4 w1 svol-4 w1 svol-4 w1 "
                 "svol-4 w1 svol-4 w1 svol-4 w1 svol-4 w1 svol-4 w1 svol-4 w1",
                 nullptr},
        CellCase{"EA2", {{0, {0, 0, 0xE, 0xA2}}}, 0, "svol16 w6", nullptr},
        CellCase{"EB3", {{0, {0, 0, 0xE, 0xB3}}}, 0, "svol-24 w6", nullptr},
        CellCase{"PitchUp", {{0, {856, 0, 0x1, 5}}}, 0, "n24 sel24:spb5 w6", nullptr},
        CellCase{"PitchDownOnLastNote", {{0, {0, 0, 0x2, 3}}}, 0, "sel0:spb-3 w6", nullptr},
        CellCase{"PitchResetByNextNote",
                 {{0, {856, 0, 0x1, 5}}, {1, {856, 0, 0, 0}}},
                 1,
                 "n24 sel24:spb5 w6 n24 setpb0 w6",
                 nullptr},
        CellCase{"EC2CutsAtTick2", {{0, {856, 0, 0xE, 0xC2}}}, 0, "n24 w2 cut w4", nullptr},
        CellCase{"EC9CutsAtSpeedMinus1", {{0, {0, 0, 0xE, 0xC9}}}, 0, "w5 cut w1", nullptr},
        CellCase{"ED3DelaysTheNote", {{0, {856, 1, 0xE, 0xD3}}}, 0, "ins0 w3 n24 w3", nullptr},
        CellCase{"ED9DelaysToSpeedMinus1", {{0, {856, 0, 0xE, 0xD9}}}, 0, "w5 n24 w1", nullptr},
        CellCase{"SlideRowAfterDelayRow",
                 {{0, {856, 0, 0xE, 0xD2}}, {1, {0, 0, 0xA, 0x10}}},
                 1,
                 "w2 n24 w4 svol4 w1 svol4 w1 svol4 w1 svol4 w1 svol4 w1 svol4 w1",
                 nullptr},
        CellCase{"F20SetsSpeed32", {{0, {0, 0, 0xF, 0x20}}}, 0, "w32", "tempo125 base2500 ls0 w32"},
        CellCase{
            "F21SetsTempo33", {{0, {0, 0, 0xF, 0x21}}}, 0, "w6", "tempo125 base2500 ls0 tempo33 etempo33 w6"},
        CellCase{"F00ChangesNothing", {{0, {0, 0, 0xF, 0x00}}}, 0, "w6", nullptr},
        CellCase{"SpeedAppliesToTheWholeRow",
                 {{0, {856, 0, 0xE, 0xC9}}, {1, {0, 0, 0xF, 0x03}}},
                 1,
                 "n24 w5 cut w4",
                 "tempo125 base2500 ls0 w9"}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

namespace {

// orders 0..count-1 playing patterns 0..count-1; pattern p has note 12+p in
// channel 0 at row 0.
TinyMod Orders(int count) {
  // Each order p plays pattern p, whose period ModPeriodTable[p] reads back as note 12 + p.
  TinyMod m;
  m.songLength = count;
  m.orders.clear();
  for (int p = 0; p < count; ++p) {
    m.orders.push_back(p);
    m.Set(p, 0, 0, Cell{ModPeriodTable[p], 0, 0, 0});
  }
  return m;
}

// Collects each token starting with " n" on channel 0's track, so "pan-128 ls0 n12 w6" yields "n12
// ".
std::string Notes(CSong& song) {
  std::string all = Track(song, 1), out;
  size_t pos = 0;
  while ((pos = all.find(" n", pos)) != std::string::npos) {
    size_t end = all.find(' ', pos + 1);
    out += all.substr(pos + 1, end - pos - 1) + " ";
    // A token at the very end leaves end at npos, which moves pos to the end and stops the loop.
    pos = end == std::string::npos ? all.size() : end;
  }
  return out;
}

}  // namespace

TEST(ModOrders, PositionJumpsAndBreaks) {
  {  // B05 in order 2 continues at order 5
    TinyMod m = Orders(7);
    m.Set(2, 0, 1, Cell{0, 0, 0xB, 5});
    auto song = Load(m);
    EXPECT_EQ(Notes(*song), "n12 n13 n14 n17 n18 ");
    // Orders 0, 1, 5 and 6 play 64 rows each and order 2 plays one row: (4 * 64 + 1) * 6 = 1542
    // ticks.
    EXPECT_EQ(song->songLength, (4 * 64 + 1) * 6);
    EXPECT_TRUE(tolvtest::ValidateSongTracks(*song));
  }
  {  // a jump to an earlier order only ends the pattern
    TinyMod m = Orders(5);
    m.Set(2, 0, 1, Cell{0, 0, 0xB, 1});
    auto song = Load(m);
    // Orders 0 to 4 each still play once, and order 2 contributes only its jump row.
    EXPECT_EQ(Notes(*song), "n12 n13 n14 n15 n16 ");
    EXPECT_EQ(song->songLength, (4 * 64 + 1) * 6);
  }
  {  // D32 starts the next pattern at row 32
    TinyMod m = Orders(2);
    m.Set(0, 0, 1, Cell{0, 0, 0xD, 0x32});
    m.Set(1, 31, 0, Cell{ModPeriodTable[20], 0, 0, 0});  // skipped
    m.Set(1, 32, 0, Cell{ModPeriodTable[21], 0, 0, 0});
    auto song = Load(m);
    // 0x32 is read as decimal row 32, so the note at row 31 is skipped and n33 (12 + 21) plays.
    // The length is 1 + 32 rows.
    EXPECT_EQ(Notes(*song), "n12 n33 ");
    EXPECT_EQ(song->songLength, (1 + 32) * 6);
  }
  {  // D70 names row 70: the next pattern is skipped
    TinyMod m = Orders(3);
    m.Set(0, 0, 1, Cell{0, 0, 0xD, 0x70});
    auto song = Load(m);
    EXPECT_EQ(Notes(*song), "n12 n14 ");
    // Row 70 is beyond 64, so order 1 is skipped and order 2 plays its full 64 rows.
    EXPECT_EQ(song->songLength, (1 + 64) * 6);
    EXPECT_TRUE(tolvtest::ValidateSongTracks(*song));
  }
}

TEST(ModOrders, RestartPositionGivesTheLoopStart) {
  struct Case {
    int restart, songLength;
    const char* start;
  } cases[] = {{127, 3, "pan-128 ls0 n12"},
               {3, 3, "pan-128 ls0 n12"},
               {200, 3, "pan-128 ls0 n12"},
               {0, 3, "pan-128 ls0 n12"},
               {1, 3, "pan-128 n12 w384 ls0 n13"}};
  // Restarts 127, 3, 200 and 0 all put the loop start at the song's start. Restart 1 puts it after
  // order 0's 64 rows * 6 = 384 ticks.
  for (const Case& c : cases) {
    TinyMod m = Orders(c.songLength);
    m.restart = c.restart;
    auto song = Load(m);
    std::string t = Track(*song, 1);
    EXPECT_EQ(t.substr(0, strlen(c.start)), c.start) << c.restart;
    EXPECT_EQ(t.substr(t.size() - 10), "le end end") << c.restart;
    EXPECT_TRUE(tolvtest::ValidateSongTracks(*song)) << c.restart;
  }
}

TEST(ModOrders, JumpPastTheRestartPlaysOnce) {
  TinyMod m = Orders(4);
  m.restart = 2;
  m.Set(0, 0, 1, Cell{0, 0, 0xB, 3});
  auto song = Load(m);
  std::string t = Track(*song, 1);
  // The jump from order 0 skips the restart order 2, so the tracks carry no loop marks. The
  // conductor waits 6 + 384 = 390 ticks.
  EXPECT_EQ(t, "pan-128 n12 w6 n15 w384 end end");
  EXPECT_EQ(Track(*song, 0), "tempo125 base2500 w390 end end");
  EXPECT_TRUE(tolvtest::ValidateSongTracks(*song));
}

TEST(ModSongs, SixtyFourChannelsMakeSixtyFiveTracks) {
  TinyMod m;
  m.magic = "64CH";
  m.channels = 64;
  for (int k = 0; k < 64; ++k) m.Set(0, k, k, Cell{ModPeriodTable[k % 72], 0, 0xA, 0x01});
  int r = -1;
  auto song = Load(m, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(song->trackCount, 65);
  EXPECT_TRUE(tolvtest::ValidateSongTracks(*song));
  // Pans alternate by channel mod 4, so channel 1 (track 2) gets 127.
  EXPECT_EQ(Track(*song, 64).substr(0, 10), "pan-128 ls");  // channel 63: 63 mod 4 = 3
  EXPECT_EQ(Track(*song, 2).substr(0, 9), "pan127 ls");
}

TEST(ModSongs, SecondLoadStartsAfresh) {
  // A long song, then a short one into the same song: nothing of the first
  // (labels, memories, tempo) leaks into the second.
  auto song = std::make_unique<CSong>();
  TinyMod a = Orders(6);
  a.Set(0, 0, 1, Cell{0, 0, 0xF, 0x40});
  a.Set(0, 1, 0, Cell{0, 0, 0xA, 0x20});
  std::vector<uint8_t> ab = a.Bytes();
  ASSERT_EQ(ModReaderMemory(song.get(), ab.data(), ab.size(), LoadFlagAll), 0);
  TinyMod b = Orders(1);
  b.Set(0, 1, 0, Cell{0, 0, 0xA, 0x00});
  b.Set(0, 1, 3, Cell{0, 0, 0xD, 0});
  std::vector<uint8_t> bb = b.Bytes();
  ASSERT_EQ(ModReaderMemory(song.get(), bb.data(), bb.size(), LoadFlagAll), 0);
  // The conductor shows only b's two rows, 12 ticks, with no tempo change from a. A00 in b has no
  // slide memory from a's A20, so it slides by 0.
  EXPECT_EQ(Track(*song, 0), "tempo125 base2500 ls0 w12 le end end");
  EXPECT_EQ(Track(*song, 1),
            "pan-128 ls0 n12 w6 svol0 w1 svol0 w1 svol0 w1 svol0 w1 svol0 w1 svol0 w1 le end end");
  EXPECT_TRUE(tolvtest::ValidateSongTracks(*song));
}

TEST(ModSongs, FlagsSelectTheLoadSteps) {
  TinyMod m;
  m.samples[0].words = 8;
  std::vector<uint8_t> bytes = m.Bytes();
  auto song = std::make_unique<CSong>();
  // Creating the song alone makes 32 empty samples and leaves the tracks unfinished. The Samples
  // step then fills sample 0's 16 bytes, and the Tracks step builds tracks that validate.
  ASSERT_EQ(ModReaderMemory(song.get(), bytes.data(), bytes.size(), LoadFlagCreateSong), 0);
  EXPECT_EQ(song->sampleCount, 32);
  EXPECT_EQ(song->GetSample(0)->length, 0);
  EXPECT_FALSE(song->GetTrack(0)->finished);
  ASSERT_EQ(ModReaderMemory(song.get(), bytes.data(), bytes.size(), LoadFlagSamples), 0);
  EXPECT_EQ(song->GetSample(0)->length, 16);
  ASSERT_EQ(ModReaderMemory(song.get(), bytes.data(), bytes.size(), LoadFlagTracks), 0);
  EXPECT_TRUE(tolvtest::ValidateSongTracks(*song));
}
