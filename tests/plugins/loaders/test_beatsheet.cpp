// The BMS reader through its memory entry: each chart written here gives
// its call sequence on the record device, and each fault of the old reader
// its mended result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixtures.h"
#include "LoaderInfo.h"
#include "engine/sequencer/Sample.h"
#include "plugins/loaders/beatsheet/BmsReader.h"

namespace {

using Calls = std::vector<std::string>;
using loadertest::Recorded;

// Passes the chart with its explicit length, so the text need not end in a nul. songPath is given
// only where key sounds must be found beside a chart file; CompileBms returns 0 on success.
int32_t Read(Recorded& r, const std::string& text, const char* songPath = nullptr) {
  return beatsheet::CompileBms(&r.rec, songPath, text.data(), text.size());
}

// The calls of the walk over the sorted objects: after the four tracks'
// volume and pan, up to the tracks' ends.
Calls Walk(const Recorded& r) {
  // Collects the calls that fall strictly between the header's last call, SetPan(3,0), and the
  // first TrackEnd(0); neither marker is included.
  Calls out;
  bool on = false;
  for (const std::string& c : r.rec.Calls()) {
    // Checked before the push, so TrackEnd(0) is never collected.
    if (c == "TrackEnd(0)") break;
    if (on) out.push_back(c);
    // Set after the push, so SetPan(3,0) itself stays out.
    if (c == "SetPan(3,0)") on = true;
  }
  return out;
}

// The four tracks' waits of one delta.
Calls Waits(int ticks) {
  Calls w;
  // One delta shows up as four waits in track order 0..3, e.g. Waits(96) gives Wait(0,96) through
  // Wait(3,96).
  for (int t = 0; t < 4; ++t) w.push_back("Wait(" + std::to_string(t) + "," + std::to_string(ticks) + ")");
  return w;
}
// Takes the left side by value, so sums such as Waits(192) + Calls{...} + Waits(96) chain without
// touching their operands.
Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// name becomes the test's suffix through the lambda at the end of the instantiation; walk is what
// Walk must return for chart.
struct ChartCase {
  const char* name;
  std::string chart;
  Calls walk;
};

class BmsChart : public testing::TestWithParam<ChartCase> {};

TEST_P(BmsChart, ReadsToItsCalls) {
  const ChartCase& c = GetParam();
  Recorded r;
  ASSERT_EQ(Read(r, c.chart), 0);
  EXPECT_EQ(Walk(r), c.walk) << c.chart;
  const std::vector<int64_t> ticks = loadertest::TrackTicks(r.song);
  ASSERT_EQ(ticks.size(), 4u);
  // Besides the walk, every chart must leave all four tracks with the same total ticks.
  for (int64_t t : ticks) EXPECT_EQ(t, ticks[0]) << "every track is equally long";
}

// A measure is 192 ticks and a line's objects divide it evenly. In TwoObjects, "01000200" holds
// four slots in measure 1, so 01 falls at 192 and 02 at 192 + 2*48 = 288, that is 96 later. A
// value v maps to key v % 96 + 12, so 01 gives key 13 and 05 gives key 17. In ShortMeasure,
// measure 1 is 0.75*192 = 144 ticks, and its four objects lie 36 apart. In LengthClamped, 1e9 is
// held to 49152 = 256*192.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmsChart,
    testing::Values(
        ChartCase{"TwoObjects", "#00111:01000200\n",
                  Waits(192) + Calls{"SetInstrument(2,0)", "KeyOn(2,13,-1)"} + Waits(96) +
                      Calls{"SetInstrument(2,0)", "KeyOn(2,14,-1)"}},
        ChartCase{"ShortMeasure", "#00102:0.75\n#00111:01010101\n#00211:02\n",
                  Waits(192) + Calls{"SetInstrument(2,0)", "KeyOn(2,13,-1)"} + Waits(0) + Waits(36) +
                      Calls{"SetInstrument(2,0)", "KeyOn(2,13,-1)"} + Waits(36) +
                      Calls{"SetInstrument(2,0)", "KeyOn(2,13,-1)"} + Waits(36) +
                      Calls{"SetInstrument(2,0)", "KeyOn(2,13,-1)"} + Waits(36) +
                      Calls{"SetInstrument(2,0)", "KeyOn(2,14,-1)"}},
        ChartCase{
            "SecondPlayer", "#00021:6162\n",
            Waits(0) + Calls{"SetInstrument(3,1)", "KeyOn(3,13,-1)"} + Waits(96) + Calls{"KeyOn(3,14,-1)"}},
        ChartCase{"Background", "#00001:05\n", Waits(0) + Calls{"SetInstrument(1,0)", "KeyOn(1,17,-1)"}},
        ChartCase{"HexTempo", "#00003:0078\n", Waits(96) + Calls{"SetTempo(120)"}},
        ChartCase{"OtherChannel", "#00105:01\n", Waits(192)},
        // Ties keep file order; at one time a tempo comes after the objects
        // and a measure length after everything.
        ChartCase{"Ties", "#00102:1\n#00003:78\n#00021:01\n#00011:02\n",
                  Waits(0) + Calls{"SetInstrument(3,0)", "KeyOn(3,13,-1)"} + Waits(0) +
                      Calls{"SetInstrument(2,0)", "KeyOn(2,14,-1)"} + Waits(0) + Calls{"SetTempo(120)"} +
                      Waits(192)},
        // --- mended faults ---
        ChartCase{"HighMeasure", "#99911:01\n",
                  Waits(999 * 192) + Calls{"SetInstrument(2,0)", "KeyOn(2,13,-1)"}},
        ChartCase{"LengthNotUsable", "#00002:0\n#00002:nan\n#00002:-2\n#00002:0.001\n#00111:01\n",
                  Waits(192) + Calls{"SetInstrument(2,0)", "KeyOn(2,13,-1)"}},
        ChartCase{"LengthClamped", "#00002:1e9\n#00111:01\n",
                  Waits(0) + Waits(49152) + Calls{"SetInstrument(2,0)", "KeyOn(2,13,-1)"}},
        ChartCase{"LongLineRestSkipped", "#title " + std::string(1100, 'x') + "#00111:01\n#00021:01",
                  Waits(0) + Calls{"SetInstrument(3,0)", "KeyOn(3,13,-1)"}}),
    [](const testing::TestParamInfo<ChartCase>& info) { return std::string(info.param.name); });

// Every key channel of both players sounds its objects on its player's
// track; the channels beside the two ranges sound nothing.
TEST(BmsChart, EveryKeyChannelSoundsOnItsTrack) {
  struct Row {
    // The measure field of each chart line is "001" followed by this channel, so the channel's two
    // digits pick the track under test.
    int channel, track;  // track 0: no key
  };
  for (const Row& row : std::vector<Row>{{10, 0},
                                         {11, 2},
                                         {12, 2},
                                         {13, 2},
                                         {14, 2},
                                         {15, 2},
                                         {16, 2},
                                         {17, 0},
                                         {20, 0},
                                         {21, 3},
                                         {22, 3},
                                         {23, 3},
                                         {24, 3},
                                         {25, 3},
                                         {26, 3},
                                         {27, 0}}) {
    Recorded r;
    // "0061" puts value 0x61 = 97 at slot 1 of 2 in measure 1, at 192 + 96 ticks; 97 gives
    // instrument 97 / 96 = 1 and key 97 % 96 + 12 = 13.
    ASSERT_EQ(Read(r, "#001" + std::to_string(row.channel) + ":0061\n"), 0);
    const std::string t = std::to_string(row.track);
    const Calls keys = row.track ? Calls{"SetInstrument(" + t + ",1)", "KeyOn(" + t + ",13,-1)"} : Calls{};
    // Channels 10, 17, 20 and 27 still produce the waits up to the object's time, but they make no
    // key calls.
    EXPECT_EQ(Walk(r), Waits(192 + 96) + keys) << "channel " << row.channel;
  }
}

TEST(BmsHeader, TitleAndTempoOnly) {
  Recorded r;
  ASSERT_EQ(Read(r, "#TITLE Demo\r\n#BPM 150\r\n"), 0);
  // The whole call sequence of a chart that has no objects.
  Calls want = {"CreateSong(256,256,32,3,4,0)", "SetTitle(Demo)"};
  // Each of the 256 values gets its own mapping to instrument v / 96 and key v % 96 + 12; for
  // example v = 200 gives instrument 2 and key 116.
  for (int v = 0; v < 256; ++v)
    want.push_back("MapSample(" + std::to_string(v) + "," + std::to_string(v / 96) + ",0,0," +
                   std::to_string(v % 96 + 12) + ",60)");
  want = want + Calls{"SetTempoBase(1250)", "SetTempo(150)", "SetVolume(1,255)", "SetPan(1,0)",
                      "SetVolume(2,255)",   "SetPan(2,0)",   "SetVolume(3,255)", "SetPan(3,0)"};
  // Each track ends, is finished and is then linked after the one before it; track 0 gets
  // SetTrack(-1,0).
  for (int t = 0; t < 4; ++t)
    want = want + Calls{"TrackEnd(" + std::to_string(t) + ")", "FinishTrack(" + std::to_string(t) + ")",
                        "SetTrack(" + std::to_string(t - 1) + "," + std::to_string(t) + ")"};
  want.push_back("SetAmplify(1)");
  EXPECT_EQ(r.rec.Calls(), want);
  EXPECT_STREQ(r.song.title, "Demo");
}

// Lines shorter than the fields read give empty fields, never the bytes
// after the line; a tempo of 0 is not written.
TEST(BmsHeader, ShortLinesReadAsEmpty) {
  Recorded r;
  // "#title" and "#TITLE " each give an empty title, while the #wav lines that have no usable
  // index or name load nothing. Neither tempo 0 nor tempo -3 is written.
  ASSERT_EQ(Read(r, "#title\n#TITLE \n#wav\n#wav0\n#WAV0A\n#bpm 0\n#bpm -3\n"), 0);
  EXPECT_EQ(r.rec.Only({"SetTitle", "LoadSample", "SetTempo"}), (Calls{"SetTitle()", "SetTitle()"}));
}

TEST(BmsHeader, KeySoundsBesideTheChart) {
  loadertest::TempDir dir("bms_names");
  const std::string wave = tolvtest::MonoWaveFile({0, 500, 0, -500});
  dir.Write("kick.wav", wave);
  dir.Write("SE/Snare Drum.wav", wave);
  // A named pipe stands beside the chart as one of the key sound files.
  mkfifo(dir.File("pipe.wav").c_str(), 0600);
  const std::string chart = dir.File("chart.bms");
  Recorded r;
  // The names are matched regardless of case and with backslashes taken as folder separators:
  // KICK.wav resolves to kick.wav and "se\snare drum.wav" to SE/Snare Drum.wav. Indices are read
  // as hex, 0A = 10 and 0b = 11, and the unreadable zz is passed as -1.
  ASSERT_EQ(Read(r,
                 "#WAV0A KICK.wav\n#wav0b \"se\\snare drum.wav\"\n#wavzz kick.wav\n#wav01 pipe.wav\n#wav02 "
                 "none.wav\n",
                 chart.c_str()),
            0);
  // Only these paths are checked. A missing file such as none.wav still shows up as a call.
  EXPECT_EQ(r.rec.Only({"LoadSample"}), (Calls{"LoadSample(10," + dir.File("kick.wav") + ")",
                                               "LoadSample(11," + dir.File("SE/Snare Drum.wav") + ")",
                                               "LoadSample(-1," + dir.File("kick.wav") + ")",
                                               "LoadSample(1," + dir.File("pipe.wav") + ")",
                                               "LoadSample(2," + dir.File("none.wav") + ")"}));
  // Sample 10 must actually hold the wave data that was written.
  EXPECT_NE(r.song.GetSample(10)->data, nullptr);
}

// More objects and values than the old fixed lists held: all are kept.
TEST(BmsFaults, ListsGrow) {
  std::string line = "#00111:";
  // 500 objects of value 01 fill measure 1.
  for (int k = 0; k < 500; ++k) line += "01";
  std::string chart = line + "\n";
  // Measures 2 through 39 make 38 more lines of 500 objects each, so 500 + 38*500 = 19500 key-ons
  // are expected.
  for (int m = 2; m < 40; ++m) {
    std::string l = "#" + std::string(m < 10 ? "00" : "0") + std::to_string(m) + "11:";
    chart += l + std::string(1000, '1') + "\n";  // 500 objects of value 0x11
  }
  Recorded r;
  ASSERT_EQ(Read(r, chart), 0);
  EXPECT_EQ(r.rec.Count(SlotKeyOn), 500 + 38 * 500);
  loadertest::TrackTicks(r.song);
}

TEST(BmsFaults, UnreadableFileFails) {
  loadertest::TempDir dir("bms_files");
  CSong song;
  // A missing file, a directory and a pipe each return -1 and leave the song with no tracks. A
  // readable chart then returns 0 with all four tracks.
  EXPECT_EQ(beatsheet::CompileBmsFile(&song, dir.File("absent.bms").c_str()), -1);
  EXPECT_EQ(beatsheet::CompileBmsFile(&song, dir.path.c_str()), -1);
  mkfifo(dir.File("pipe.bms").c_str(), 0600);
  EXPECT_EQ(beatsheet::CompileBmsFile(&song, dir.File("pipe.bms").c_str()), -1);
  EXPECT_EQ(song.trackCount, 0);
  EXPECT_EQ(beatsheet::CompileBmsFile(&song, dir.Write("a.bms", "#TITLE x\r\n#00111:01\r\n").c_str()), 0);
  EXPECT_EQ(song.trackCount, 4);
  EXPECT_STREQ(song.title, "x");
}

// A chart as they are written: header, key sounds, a short measure, hex
// tempo changes and all three channel groups.
TEST(BmsChart, WholeChartPlaysEveryTrackToTheEnd) {
  // Measure 1 is 0.5*192 = 96 ticks and measure 5 is 1.25*192 = 240 ticks. Channel 03 value 0xA0 =
  // 160 changes the tempo set by #BPM 140. The object on channel 08 produces no SetTempo.
  const std::string chart =
      "*---------------------- HEADER FIELD\r\n#PLAYER 1\r\n#GENRE Test\r\n#TITLE Whole Chart\r\n"
      "#ARTIST nobody\r\n#BPM 140\r\n#PLAYLEVEL 3\r\n#RANK 2\r\n#WAV01 a.wav\r\n#WAV02 b.wav\r\n"
      "*---------------------- MAIN DATA FIELD\r\n#00001:01020102\r\n#00102:0.5\r\n#00111:0102\r\n"
      "#00103:00A0\r\n#00212:01010101\r\n#00221:0000000201\r\n#00301:01\r\n#00316:02\r\n#00326:0101\r\n"
      "#00408:01\r\n#00502:1.25\r\n#00515:0102030401020304\r\n";
  Recorded r;
  ASSERT_EQ(Read(r, chart), 0);
  const std::vector<int64_t> ticks = loadertest::TrackTicks(r.song);
  ASSERT_EQ(ticks.size(), 4u);
  for (int64_t t : ticks) EXPECT_EQ(t, ticks[0]);
  // Up to the last object: measures 0..4 are 192, 96, 192, 192, 192 ticks.
  EXPECT_EQ(ticks[0], 192 + 96 + 192 + 192 + 192 + 240 * 7 / 8);
  // The tempo calls appear in file order: the header tempo comes first, then the hex tempo change.
  EXPECT_EQ(r.rec.Only({"SetTempo"}), (Calls{"SetTempo(140)", "SetTempo(160)"}));
}

TEST(BmsProbe, TitleLine) {
  struct Row {
    std::string header;
    int answer;
    const char* title;
  };
  for (const Row& row : std::vector<Row>{
           {"#PLAYER 1\r\n#GENRE x\r\n#title Song\r\n", 1, "Song"},
           {"#PLAYER 1\n#ARTIST y\n", 0, ""},
           {"#TITLE", 1, ""},
       }) {
    // The extra zeroed byte keeps the header nul-terminated even when it is copied in at the full
    // LoaderFileHeaderBytes.
    uint8_t header[LoaderFileHeaderBytes + 1] = {};
    // Headers shorter than the buffer leave zeros after their text.
    std::memcpy(header, row.header.data(), std::min(row.header.size(), size_t(LoaderFileHeaderBytes)));
    LoaderFileInfo info = {};
    std::strcpy(info.path, "any.name");
    // A title line is found regardless of case and has its CR dropped. A bare "#TITLE" is still
    // accepted with an empty title. Without any title line the answer is 0, and formatId, channels
    // and title stay zero.
    EXPECT_EQ(beatsheet::ProbeBms(header, &info), row.answer) << row.header;
    EXPECT_EQ(info.formatId, row.answer ? FormatBms : 0);
    EXPECT_EQ(info.channels, row.answer ? 4 : 0);
    EXPECT_STREQ(info.title, row.title);
  }
}

}  // namespace
