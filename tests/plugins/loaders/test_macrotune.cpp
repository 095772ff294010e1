// The MML compiler through its memory entry: each source written here gives
// its call sequence on the record device, and each fault of the old
// compiler its mended result.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixtures.h"
#include "LoaderInfo.h"
#include "plugins/loaders/macrotune/MmlCompiler.h"

namespace {

using Calls = std::vector<std::string>;
using loadertest::Recorded;

// Hands the source to the compiler's memory entry with the record device as the song; songPath,
// when given, is where names in the source are looked up first, and the result is 0 on success and
// -1 on failure, as NoInitializeFails shows.
int32_t Compile(Recorded& r, const std::string& text, const char* songPath = nullptr) {
  return macrotune::CompileMml(&r.rec, songPath, text.data(), text.size());
}

// The calls of the music: after the set-up of ".initialize" up to the end
// of the text, without the length queries.
Calls Music(const Recorded& r) {
  // Keeps the calls strictly between "SetTempoBase(1250)" and the first "TrackEnd(0)". The break
  // comes before the push and the switch-on after it, so neither marker is kept, and any call
  // starting with "GetTrackLength" is skipped. rfind(x, 0) == 0 is a prefix test.
  Calls out;
  bool on = false;
  for (const std::string& c : r.rec.Calls()) {
    if (c.rfind("TrackEnd(0)", 0) == 0) break;
    if (on && c.rfind("GetTrackLength", 0) != 0) out.push_back(c);
    if (c == "SetTempoBase(1250)") on = true;
  }
  return out;
}

// Three channels, so streams A, B and C are tracks 1 to 3 after the conductor on track 0. The lone
// "." fills the line that .initialize consumes, so each case body starts on a line that is read.
const std::string kHead = ".maxchannel 3\n.initialize .\n";

// name becomes the test's suffix through the lambda at the end of the instantiation, so it must be
// a valid test name.
struct MusicCase {
  const char* name;
  std::string body;
  Calls want;
};

class MmlMusic : public testing::TestWithParam<MusicCase> {};

// Compilation must succeed before the calls are compared; the body is streamed on failure to show
// which source broke.
TEST_P(MmlMusic, CompilesToItsCalls) {
  const MusicCase& c = GetParam();
  Recorded r;
  ASSERT_EQ(Compile(r, kHead + c.body), 0);
  EXPECT_EQ(Music(r), c.want) << c.body;
  // Walks the built song's tracks through the fixture as well; the ticks it returns are not
  // checked here.
  loadertest::TrackTicks(r.song);
}

// 2000 characters, longer than an argument may be: the LongArgument case expects the title cut to
// 1023.
const std::string kLongTitle(2000, 'x');

// A quarter is 48 ticks on stream 1 and the conductor's Wait(0, n) follows the stream's total. c4.
// is 48+24=72, c8.. is 24+12+6=42, and q4 c4 splits 48 into 24 sounding and 24 silent. A note is
// octave*12 plus its step, so o4 c is 48 and o9 b is 119; o11 c passes the top and gives 0. In
// Tempo, B's t90 at tick 48 comes before A's t120 at tick 96 on the conductor.
INSTANTIATE_TEST_SUITE_P(
    Cases, MmlMusic,
    testing::Values(
        MusicCase{
            "OneNote", "A o4 c", {"KeyOn(1,48,-1)", "Wait(1,48)", "KeyOff(1,48)", "Wait(1,0)", "Wait(0,48)"}},
        MusicCase{
            "Gate", "A q4 c4", {"KeyOn(1,48,-1)", "Wait(1,24)", "KeyOff(1,48)", "Wait(1,24)", "Wait(0,48)"}},
        MusicCase{
            "Dotted", "A c4.", {"KeyOn(1,48,-1)", "Wait(1,72)", "KeyOff(1,48)", "Wait(1,0)", "Wait(0,72)"}},
        MusicCase{
            "Tied", "A c4^8", {"KeyOn(1,48,-1)", "Wait(1,72)", "KeyOff(1,48)", "Wait(1,0)", "Wait(0,72)"}},
        MusicCase{"DoubleDot",
                  "A c8..",
                  {"KeyOn(1,48,-1)", "Wait(1,42)", "KeyOff(1,48)", "Wait(1,0)", "Wait(0,42)"}},
        MusicCase{
            "Divisor", "A l8 c", {"KeyOn(1,48,-1)", "Wait(1,24)", "KeyOff(1,48)", "Wait(1,0)", "Wait(0,24)"}},
        MusicCase{
            "Sharp", "A o4 b+8", {"KeyOn(1,60,-1)", "Wait(1,24)", "KeyOff(1,60)", "Wait(1,0)", "Wait(0,24)"}},
        MusicCase{"HighNotes",
                  "A o9 b8 o10 c8 o11 c8",
                  {"KeyOn(1,119,-1)", "Wait(1,24)", "KeyOff(1,119)", "Wait(1,0)", "KeyOn(1,120,-1)",
                   "Wait(1,24)", "KeyOff(1,120)", "Wait(1,0)", "KeyOn(1,0,-1)", "Wait(1,24)", "KeyOff(1,0)",
                   "Wait(1,0)", "Wait(0,72)"}},
        // '<' raises the octave, '>' lowers it; a note past either end is 0.
        MusicCase{"OctaveUpAndDown",
                  "A o4 l8 c < c > > c",
                  {"KeyOn(1,48,-1)", "Wait(1,24)", "KeyOff(1,48)", "Wait(1,0)", "KeyOn(1,60,-1)",
                   "Wait(1,24)", "KeyOff(1,60)", "Wait(1,0)", "KeyOn(1,36,-1)", "Wait(1,24)", "KeyOff(1,36)",
                   "Wait(1,0)", "Wait(0,72)"}},
        MusicCase{"BelowTheLowestOctave",
                  "A o0 l8 c+ > c+ <<< c",
                  {"KeyOn(1,1,-1)", "Wait(1,24)", "KeyOff(1,1)", "Wait(1,0)", "KeyOn(1,0,-1)", "Wait(1,24)",
                   "KeyOff(1,0)", "Wait(1,0)", "KeyOn(1,24,-1)", "Wait(1,24)", "KeyOff(1,24)", "Wait(1,0)",
                   "Wait(0,72)"}},
        MusicCase{"AboveTheHighestOctave",
                  "A o10 l8 c < c >> c",
                  {"KeyOn(1,120,-1)", "Wait(1,24)", "KeyOff(1,120)", "Wait(1,0)", "KeyOn(1,0,-1)",
                   "Wait(1,24)", "KeyOff(1,0)", "Wait(1,0)", "KeyOn(1,108,-1)", "Wait(1,24)", "KeyOff(1,108)",
                   "Wait(1,0)", "Wait(0,72)"}},
        MusicCase{"Rest", "A r4", {"Wait(1,48)", "Wait(1,0)", "Wait(0,48)"}},
        // A rest's key off names octave + transpose.
        MusicCase{"RestKeyOff", "A o5 k2 @d1 r4", {"Wait(1,48)", "KeyOff(1,62)", "Wait(1,0)", "Wait(0,48)"}},
        MusicCase{"VolumeAndPan",
                  "A v15 p0 p3 p64 p200",
                  {"SetVolume(1,255)", "SetPan(1,-128)", "SetPan(1,-1)", "SetPan(1,-64)", "SetPan(1,72)"}},
        // The number is missing: the scan takes the next one, the note is lost.
        MusicCase{"MissingNumber", "A v c4", {}},
        MusicCase{"Repeat",
                  "A |: c :|",
                  {"LoopStart(1,2)", "KeyOn(1,48,-1)", "Wait(1,48)", "KeyOff(1,48)", "Wait(1,0)",
                   "LoopEnd(1)", "Wait(0,48)"}},
        MusicCase{"RepeatCount", "A |:  3 :|", {"LoopStart(1,3)", "LoopEnd(1)"}},
        MusicCase{"Brackets", "A [do] [ LOOP ]", {"LoopStart(1,0)", "LoopEnd(1)"}},
        // Every stream keeps its loops balanced.
        MusicCase{"UnbalancedLoops",
                  "A :| [loop] |: [do] v1",
                  {"LoopStart(1,2)", "LoopStart(1,0)", "SetVolume(1,17)"}},
        MusicCase{
            "Tempo",
            "A c2 t120\nB c4 t90",
            {"KeyOn(1,48,-1)", "Wait(1,96)", "KeyOff(1,48)", "Wait(1,0)", "KeyOn(2,48,-1)", "Wait(2,48)",
             "KeyOff(2,48)", "Wait(2,0)", "Wait(0,48)", "SetTempo(90)", "Wait(0,48)", "SetTempo(120)"}},
        // Equal times keep file order; a tempo of 0 is not written.
        MusicCase{
            "EqualTempos", "A t100 t0\nB t90", {"Wait(0,0)", "SetTempo(100)", "Wait(0,0)", "SetTempo(90)"}},
        MusicCase{
            "Selections", "(t2)v1 (t 3)v2\nv3", {"SetVolume(2,17)", "SetVolume(3,34)", "SetVolume(3,51)"}},
        MusicCase{"Instruments",
                  "A @3 @b-100 @e1,2,3 @e,5 @se4,5 @sv6 @sv @x9 v1",
                  {"SetInstrument(1,3)", "SetPitch(1,-100)", "SetEffectParam(1,1,2,3)",
                   "SetEffectParam(1,0,5,0)", "SetEffect(1,4,5)", "SetPolyphony(1,6)", "SetVolume(1,17)"}},
        MusicCase{"Comments",
                  "A v1 ; v2\nB v3 / v4\nv5",
                  {"SetVolume(1,17)", "SetVolume(2,51)", "SetVolume(2,85)"}},
        MusicCase{"ConsumedLine", "", {}},
        // --- mended faults ---
        MusicCase{"LengthZero",
                  "A l0 c c0",
                  {"KeyOn(1,48,-1)", "Wait(1,48)", "KeyOff(1,48)", "Wait(1,0)", "KeyOn(1,48,-1)",
                   "Wait(1,48)", "KeyOff(1,48)", "Wait(1,0)", "Wait(0,96)"}},
        MusicCase{"TrackOutOfRange", "(t70) c4 v15 |: [do]\n(t-1) c4 v3\nA v1", {"SetVolume(1,17)"}},
        MusicCase{"LongGate",
                  "A q9 c4",
                  {"KeyOn(1,48,-1)", "Wait(1,48)", "KeyOff(1,48)", "Wait(1,0)", "Wait(0,48)"}},
        MusicCase{"Saturation",
                  "A v99999999999 @b-99999999999 k99999999999 c4",
                  {"SetVolume(1,2147483647)", "SetPitch(1,-2147483648)", "KeyOn(1,0,-1)", "Wait(1,48)",
                   "KeyOff(1,0)", "Wait(1,0)", "Wait(0,48)"}},
        MusicCase{"LongArgument",
                  ".title " + kLongTitle + "\nA v1",
                  {"SetTitle(" + std::string(1023, 'x') + ")", "SetVolume(1,17)"}}),
    [](const testing::TestParamInfo<MusicCase>& info) { return std::string(info.param.name); });

// After .initialize the first three calls are the song's creation, an empty title and the tempo
// base. Every one of the five tracks, the conductor plus four channels, is then ended, finished
// and linked to the one before it, with -1 before track 0.
TEST(MmlDirectives, MaxChannelThenInitialize) {
  Recorded r;
  ASSERT_EQ(Compile(r, ".maxchannel 4\n.initialize\n"), 0);
  const Calls want = {"CreateSong(64,64,32,4,5,0)", "SetTitle()", "SetTempoBase(1250)"};
  // Guards the iterator arithmetic on the next line against a record with fewer than three calls.
  ASSERT_GE(r.rec.Calls().size(), want.size());
  EXPECT_EQ(Calls(r.rec.Calls().begin(), r.rec.Calls().begin() + 3), want);
  EXPECT_EQ(r.rec.Only({"TrackEnd", "FinishTrack", "SetTrack"}),
            (Calls{"TrackEnd(0)", "FinishTrack(0)", "SetTrack(-1,0)", "TrackEnd(1)", "FinishTrack(1)",
                   "SetTrack(0,1)", "TrackEnd(2)", "FinishTrack(2)", "SetTrack(1,2)", "TrackEnd(3)",
                   "FinishTrack(3)", "SetTrack(2,3)", "TrackEnd(4)", "FinishTrack(4)", "SetTrack(3,4)"}));
  // One track per channel plus the conductor: 4 + 1.
  EXPECT_EQ(r.song.trackCount, 5);
}

// The line after .initialize is swallowed, so the note on it is never compiled.
TEST(MmlDirectives, InitializeConsumesTheNextLine) {
  Recorded r;
  ASSERT_EQ(Compile(r, ".initialize\nA c\n"), 0);
  EXPECT_EQ(r.rec.Count(SlotKeyOn), 0);
}

// Counts are held to what the song can be created with; a count without a
// number changes nothing.
TEST(MmlDirectives, CountsInRange) {
  // Each row pairs a set of directives with the single CreateSong call it must produce.
  struct Row {
    std::string text;
    std::string create;
  };
  // From the rows, .maxinst sets the first two fields within 0..1024, .maxvoice the third within
  // 1..1024, and .maxchannel the channels within 1..63, with tracks one more. "x" and an empty
  // count leave the defaults of 64, 32 and 8, "0x10" reads as 16, and "010" gives 8 channels, not
  // 10.
  for (const Row& row : std::vector<Row>{
           {".maxchannel 100\n.maxvoice 99999\n.maxinst -3\n", "CreateSong(0,0,1024,63,64,0)"},
           {".maxchannel 0\n.maxvoice 0\n.maxinst 2000\n", "CreateSong(1024,1024,1,1,2,0)"},
           {".maxchannel x\n.maxvoice \n.maxinst 0x10\n", "CreateSong(16,16,32,8,9,0)"},
           {".maxchannel 010\n", "CreateSong(64,64,32,8,9,0)"},
       }) {
    Recorded r;
    ASSERT_EQ(Compile(r, row.text + ".initialize .\n"), 0) << row.text;
    EXPECT_EQ(r.rec.Only({"CreateSong"}), Calls{row.create}) << row.text;
  }
}

// The title is set twice, once for the directive and once more in the set-up. ".make_inst 5, 1,
// 10,,20" reads its empty field as 0 and writes three words, 12 bytes, then maps sample 5.
// ".make_inst 7" alone writes nothing.
TEST(MmlDirectives, TitleAndMakeInstrument) {
  Recorded r;
  ASSERT_EQ(
      Compile(r, ".title Night Song\n.maxchannel 1\n.initialize .\n.make_inst 5, 1, 10,,20\n.make_inst 7\n"),
      0);
  EXPECT_EQ(r.rec.Only({"SetTitle", "SetSampleData", "MapSample"}),
            (Calls{"SetTitle(Night Song)", "SetTitle(Night Song)", "SetSampleData(5,1,12,{10,0,20})",
                   "MapSample(5,5,0,0,-1,-1)"}));
  EXPECT_STREQ(r.song.title, "Night Song");
}

// A song may name a synth library only by a bare ".hsp" name: the library
// loader would run any file.
TEST(MmlDirectives, SynthNamesAreBare) {
  // Only the bare "fm.HSP" reaches LoadAttachment, so the extension is matched without case.
  // Parent paths, absolute paths, a drive prefix, a backslash and a ".so" name are all dropped
  // without a call, while the effect line still loads.
  Recorded r;
  ASSERT_EQ(
      Compile(r,
              ".initialize .\n.load_synth 2 fm.HSP\n.load_synth 3 ../x/fm.hsp\n.load_synth 4 /tmp/a.hsp\n"
              ".load_synth 5 fm.so\n.load_synth 6 C:fm.hsp\n.load_synth 7 sub\\fm.hsp\n.load_effect 1 "
              "lofi.efctplug\n"),
      0);
  EXPECT_EQ(r.rec.Only({"LoadAttachment", "LoadEffect"}),
            (Calls{"LoadAttachment(2,fm.HSP)", "LoadEffect(1,lofi.efctplug)"}));
}

// Names in songs: beside the song, then in the working directory; '\' is
// '/'; case is ignored where the name is not found as written; a name that
// finds no regular file is handed on as the song writes it.
TEST(MmlDirectives, WaveNamesAreFound) {
  // The directory and file are written in mixed case so that only case-blind matching finds them
  // from the song's spellings.
  loadertest::TempDir dir("mml_names");
  const std::string wave = tolvtest::MonoWaveFile({0, 1000, 0, -1000});
  dir.Write("Samples/Kick.WAV", wave);
  dir.Write("snare.wav", wave);
  // A FIFO named like a wave: it exists but is not a regular file, so it must not be opened as
  // one.
  mkfifo(dir.File("pipe.wav").c_str(), 0600);
  const std::string song = dir.File("song.hvm");
  Recorded r;
  ASSERT_EQ(
      Compile(r,
              ".initialize .\n.load_wave 1 samples\\kick.wav\n.load_wave 2 SNARE.wav\n.load_wave 3 pipe.wav\n"
              ".load_wave 4 absent.wav\n.load_wave 5\n",
              song.c_str()),
      0);
  // "samples\kick.wav" resolves to Samples/Kick.WAV and "SNARE.wav" to snare.wav. The FIFO and the
  // absent file are passed on joined to the song's directory. ".load_wave 5" without a name makes
  // no call.
  EXPECT_EQ(r.rec.Only({"LoadPatch"}),
            (Calls{"LoadPatch(1," + dir.File("Samples/Kick.WAV") + ")",
                   "LoadPatch(2," + dir.File("snare.wav") + ")", "LoadPatch(3," + dir.File("pipe.wav") + ")",
                   "LoadPatch(4," + dir.File("absent.wav") + ")"}));
}

// --- faults of the old compiler ---

// Without ".initialize" there is no song: the load fails instead of
// swapping in the standby song's old content, and the song is left alone.
TEST(MmlFaults, NoInitializeFails) {
  Recorded r;
  // -1 and not a single recorded call: nothing was created or altered.
  EXPECT_EQ(Compile(r, "A o4 c4 t120\n"), -1);
  EXPECT_TRUE(r.rec.Calls().empty());
}

// The conductor lasts as long as the longest track, so the song plays to
// its end instead of stopping at the last tempo change.
TEST(MmlFaults, ConductorLastsTheLongestTrack) {
  Recorded r;
  // t150 sits on the conductor; A holds two whole notes (2*192 = 384 ticks) and B one (192).
  ASSERT_EQ(Compile(r, kHead + "t150\nA c1 c1\nB c1\n"), 0);
  const std::vector<int64_t> ticks = loadertest::TrackTicks(r.song);
  ASSERT_EQ(ticks.size(), 4u);
  // The conductor matches the longest track, 384 ticks, not the tick of its last tempo change.
  EXPECT_EQ(ticks[0], 384);
  EXPECT_EQ(ticks[1], 384);
  EXPECT_EQ(ticks[2], 192);
  ASSERT_EQ(r.song.Rewind(0), 1);
  std::vector<int32_t> block(2 * 1024);
  int64_t frames = 0;
  r.song.playState = 1;
  // Renders until playback leaves state 1, with a 60-second cap so a song that never ends still
  // stops the loop.
  while (r.song.playState == 1 && frames < 60 * 44100) {
    r.song.Render(block.data(), 1024);
    frames += 1024;
  }
  const int64_t tick = CSong::TickLength(256, 1250, 150);
  EXPECT_GE(frames, 384 * tick);
  // The end may overshoot by up to two 1024-frame blocks, since playback is only checked between
  // blocks.
  EXPECT_LE(frames, 384 * tick + 2048);
}

TEST(MmlFaults, SourceSizeIsCapped) {
  loadertest::TempDir dir("mml_cap");
  std::string big = ".initialize .\nA c\n";
  // One byte past the limit; the padding keeps the source valid, so the size alone fails it.
  big.resize(macrotune::MaxSourceBytes + 1, ' ');
  CSong song;
  EXPECT_EQ(macrotune::CompileMmlFile(&song, dir.Write("big.hvm", big).c_str()), -1);
  EXPECT_EQ(macrotune::CompileMmlFile(&song, dir.File("absent.hvm").c_str()), -1);
  mkfifo(dir.File("pipe.hvm").c_str(), 0600);
  // A FIFO with no writer must fail within a second instead of blocking on the read.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(macrotune::CompileMmlFile(&song, dir.File("pipe.hvm").c_str()), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  // CRLF line ends are accepted, and the blank line is the one .initialize consumes; with no
  // .maxchannel the channel count is 8.
  EXPECT_EQ(macrotune::CompileMmlFile(&song, dir.Write("ok.hvm", ".initialize\r\n\r\nA c\r\n").c_str()), 0);
  EXPECT_EQ(song.channelCount, 8);
}

TEST(MmlProbe, TitleFromTheHeader) {
  struct Row {
    const char* path;
    std::string header;
    int answer;
    const char* title;
  };
  // Only an ".hvm" path is taken, in either case. One space after ".title" is dropped and any
  // others kept, so "  Two" gives " Two". A header without a title, or with a comment before it,
  // still answers 1.
  for (const Row& row : std::vector<Row>{
           {"x.HVM", ".title Night\r\n.initialize\r\n", 1, "Night"},
           {"x.mml", ".title Night\r\n", 0, ""},
           {"dir/y.hvm", "; comment\n.title  Two\n", 1, " Two"},
           {"z.hvm", ".title", 1, ""},
           {"z.hvm", ".composer A\n", 1, ""},
       }) {
    // One byte longer than the header and zeroed, so the copied text is always terminated.
    uint8_t header[LoaderFileHeaderBytes + 1] = {};
    std::memcpy(header, row.header.data(), std::min(row.header.size(), size_t(LoaderFileHeaderBytes)));
    LoaderFileInfo info = {};
    std::strcpy(info.path, row.path);
    EXPECT_EQ(macrotune::ProbeMml(header, &info), row.answer) << row.path;
    EXPECT_EQ(info.formatId, row.answer ? FormatMml : 0);
    EXPECT_STREQ(info.title, row.title);
    EXPECT_EQ(info.channels, 0);
  }
}

// A title filling the header is cut on a character boundary.
TEST(MmlProbe, LongTitleCutOnACharacter) {
  // The title runs to the header's end in two-byte characters, so a byte-wise cut could split one.
  uint8_t header[LoaderFileHeaderBytes + 1] = {};
  std::string text = ".title ";
  while (text.size() < LoaderFileHeaderBytes) text += "\x82\xa0";  // two-byte characters
  std::memcpy(header, text.data(), LoaderFileHeaderBytes);
  LoaderFileInfo info = {};
  std::strcpy(info.path, "a.hvm");
  ASSERT_EQ(macrotune::ProbeMml(header, &info), 1);
  // An even length means no character was split, and more than 100 bytes shows most of the title
  // was kept.
  EXPECT_EQ(std::strlen(info.title) % 2, 0u);
  EXPECT_GT(std::strlen(info.title), 100u);
}

}  // namespace
