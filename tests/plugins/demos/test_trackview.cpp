// The song status viewer on songs built here: its class record and loading,
// the channel page's picture and texts, the instrument and synthesizer
// pages, and the unsafe inputs it must survive (stale list entries, notes
// and names out of range, channels past the meter table, a stale
// selection).
#include <gtest/gtest.h>

#include <cstring>

#include "SampleDesc.h"
#include "TrackViewBench.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "player/demo/DemoPlugin.h"
#include "player/demo/HostServices.h"
#include "support/HostTextRecorder.h"
#include "support/SampleDescs.h"

namespace {

using trackviewtest::PanelY;
using trackviewtest::ViewBench;

const DemoInfo* TrackViewRecord() {
  void* library = dlopen(demos::Library("trackview").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto getInfo = reinterpret_cast<PluginGetInfoFn>(dlsym(library, "GetInfo"));
  return getInfo ? static_cast<const DemoInfo*>(getInfo(0)) : nullptr;
}

// The mixer gain the meters divide by, while it lives.
struct ScopedGain {
  explicit ScopedGain(int32_t value) : gain(value), saved(HostCallBacks().mixGain) {
    HostCallBacks().mixGain = &gain;
  }
  ~ScopedGain() { HostCallBacks().mixGain = saved; }
  int32_t gain;
  int32_t* saved;
};

// The texts drawn at (x, y), in order.
std::vector<std::string> TextsAt(const tolvtest::HostTextRecorder& texts, int32_t x, int32_t y) {
  std::vector<std::string> out;
  for (const auto& c : texts.calls)
    if (c.x == x && c.y == y) out.push_back(c.text);
  return out;
}

TEST(TrackView, ClassRecordComparesAllFiveRecords) {
  const DemoInfo* info = TrackViewRecord();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->size, 120);
  EXPECT_EQ(info->flags, 0x1Fu);
  const int32_t sizes[5] = {int32_t(sizeof(CSong)), int32_t(sizeof(CChannel)), int32_t(sizeof(CVoice)),
                            int32_t(sizeof(CInstrument)), int32_t(sizeof(CSample))};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(info->recordSizes[k], sizes[k]) << k;
  EXPECT_STREQ(info->title, "default Status Viewer");
  EXPECT_STREQ(info->author, "dorvesta");
  EXPECT_EQ(info->width, 640);
  EXPECT_EQ(info->height, 400);
  EXPECT_EQ(info->next, nullptr);

  // Loaded through the manager it is accepted; the same record with one
  // record size off is refused.
  ViewBench b;
  EXPECT_GE(b.slot, 0);
  EXPECT_GE(b.index, 0);
  for (int k = 0; k < 5; ++k) {
    DemoInfo wrong = *info;
    wrong.recordSizes[k] += 4;
    CDemoPlugin plugin;
    EXPECT_EQ(plugin.Attach(&wrong, nullptr, 0), 0) << k;
  }
}

TEST(TrackView, ClassEndWithoutStartDeletesNothing) {
  const DemoInfo* info = TrackViewRecord();
  ASSERT_NE(info, nullptr);
  int deletes = 0;
  static int* counter;
  counter = &deletes;
  CallBackTable table{};
  table.DeleteSprites = [](SpriteArray*) { ++*counter; };
  info->messageProc(nullptr, DemoMsgSetCallBack, reinterpret_cast<intptr_t>(&table), 0);
  info->messageProc(nullptr, DemoMsgStaticDestroy, 0, 0);
  EXPECT_EQ(deletes, 0);
  // A refused start (no sheet) ends without a delete as well.
  table.LoadSpriteSheet = [](const char*, int32_t) -> int32_t { return 0; };
  table.NewSprites = [](int32_t) -> SpriteArray* { return nullptr; };
  table.BuildSpriteTable = [](SpriteArray*, int32_t*) -> int32_t { return 1; };
  EXPECT_EQ(info->messageProc(nullptr, DemoMsgStaticCreate, 0, 0), 0);
  info->messageProc(nullptr, DemoMsgStaticDestroy, 0, 0);
  EXPECT_EQ(deletes, 0);
}

TEST(TrackView, NewNoteDrawsTwoPixelsLowerForOneFrameAndIsMarked) {
  ViewBench b;
  CVoice* v = b.AddVoice(0, 60, 255, 1);
  // A voice the renderer freed meanwhile stays free.
  CVoice* freed = b.AddVoice(1, 62, 255, 0);
  b.h.Frame();
  EXPECT_EQ(v->state, 2);
  EXPECT_EQ(freed->state, 0);
  // Note 60: octave 4 of the strip (x 32 + 4 x 28), the C key, loudest shade.
  const int32_t keyX = 32 + 4 * 28, y = ViewBench::RowY(0);
  EXPECT_EQ(b.Pixel(keyX, y + 2 + 11), 79);
  EXPECT_NE(b.Pixel(keyX, y), 79);
  b.Picture("trackview-new-note");
  b.h.Frame();
  EXPECT_EQ(b.Pixel(keyX, y), 79);
  EXPECT_EQ(b.Pixel(keyX, y + 11), 79);
  EXPECT_NE(b.Pixel(keyX, y + 13), 79);
}

TEST(TrackView, PitchLineStandsOnTheBentKey) {
  struct Case {
    int32_t voicePitch, channelPitch, column;
  } cases[] = {{682, 0, 115}, {600, 82, 115}, {-682, 0, 109}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voicePitch + c.channelPitch);
    ViewBench b;
    b.AddVoice(0, 60, 100, 2, c.voicePitch);
    b.song.Channels()[0].pitch = c.channelPitch;
    b.h.Frame();
    const int32_t level = (100 + 15) >> 4, y = ViewBench::RowY(0);
    for (int32_t r = 0; r < 13; ++r) EXPECT_EQ(b.Pixel(32 + c.column, y + r), 64 + level) << r;
    EXPECT_NE(b.Pixel(32 + c.column + 1, y + 12), 64 + level);
  }
}

TEST(TrackView, ChannelWithoutFlagsLeavesItsRowEmpty) {
  tolvtest::HostTextRecorder texts;
  ViewBench b(3);
  b.song.Channels()[1].flags = 0;
  b.h.Frame();
  for (int32_t yy = ViewBench::RowY(1); yy < ViewBench::RowY(2); ++yy)
    for (int32_t xx = 0; xx < 640; ++xx) ASSERT_EQ(b.Pixel(xx, yy), 0) << xx << "," << yy;
  EXPECT_EQ(TextsAt(texts, 16, ViewBench::RowY(0) + 6), std::vector<std::string>{"00"});
  EXPECT_TRUE(TextsAt(texts, 16, ViewBench::RowY(1) + 6).empty());
  EXPECT_EQ(TextsAt(texts, 16, ViewBench::RowY(2) + 6), std::vector<std::string>{"02"});
}

TEST(TrackView, BarsAndPanMarkers) {
  struct Case {
    int32_t pan, marker;
  } cases[] = {{-128, 479}, {127, 510}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    ViewBench b(1);
    CChannel& ch = b.song.Channels()[0];
    ch.volume = ch.expression = 255;
    ch.pan = c.pan;
    b.h.Frame();
    for (int32_t r = 8; r < 11; ++r) {
      const int32_t y = ViewBench::RowY(0) + r;
      // The 48-pixel bar: no voice, so no fill, and the marker at 47.
      EXPECT_EQ(b.Pixel(380, y), 42);
      EXPECT_EQ(b.Pixel(380 + 46, y), 42);
      EXPECT_EQ(b.Pixel(380 + 47, y), 41);
      // 17-pixel fills of the small bars.
      for (int32_t at : {432, 456}) {
        EXPECT_EQ(b.Pixel(at + 16, y), 41) << at;
        EXPECT_EQ(b.Pixel(at + 17, y), 42) << at;
      }
    }
    for (int32_t r = 8; r < 12; ++r) {
      const int32_t y = ViewBench::RowY(0) + r;
      EXPECT_EQ(b.Pixel(c.marker, y), 119);
      EXPECT_EQ(b.Pixel(c.marker + 1, y), 119);
      EXPECT_EQ(b.Pixel(c.pan < 0 ? 481 : 509, y), 112);
    }
  }
}

TEST(TrackView, RowTexts) {
  tolvtest::HostTextRecorder texts;
  ViewBench b(2);
  CVoice* v = b.AddVoice(0, 60, 0x80);
  v->step = 65536;
  v->outPan = 0;
  v->released = 1;
  CChannel& c = b.song.Channels()[0];
  c.wait = 0x12345;
  c.Template().program = 0x1A5;
  c.Template().pitch = -0x123;
  c.loopDepth = 2;
  b.song.Channels()[1].Template().program = -1;
  b.h.Frame();
  const int32_t y = ViewBench::RowY(0);
  EXPECT_EQ(TextsAt(texts, 254, y + 6), std::vector<std::string>{" 44100HZ"});
  EXPECT_EQ(TextsAt(texts, 254, y), std::vector<std::string>{"00012345"});
  EXPECT_EQ(TextsAt(texts, 306, y), std::vector<std::string>{"A5"});
  EXPECT_EQ(TextsAt(texts, 306, y + 16), std::vector<std::string>{"--"});
  EXPECT_EQ(TextsAt(texts, 410, y), std::vector<std::string>{"$"});
  EXPECT_EQ(TextsAt(texts, 416, y), std::vector<std::string>{"80"});
  EXPECT_EQ(TextsAt(texts, 410, y + 16), std::vector<std::string>{" --"});
  EXPECT_EQ(TextsAt(texts, 500, y), std::vector<std::string>{"80"});
  EXPECT_EQ(TextsAt(texts, 516, y + 1), std::vector<std::string>{"-  123"});
  EXPECT_EQ(TextsAt(texts, 551, y + 1), std::vector<std::string>{"C-5"});
  EXPECT_EQ(TextsAt(texts, 551, y + 17), std::vector<std::string>{"---"});
  EXPECT_EQ(TextsAt(texts, 589, y + 1), std::vector<std::string>{"2"});
  EXPECT_EQ(TextsAt(texts, 192, PanelY - 8), std::vector<std::string>{"EFCNT:0"});
}

TEST(TrackView, StreamColumnShowsTheOffsetIntoItsTrack) {
  tolvtest::HostTextRecorder texts;
  ViewBench b(1);
  CTrack* track = b.song.GetTrack(1);
  uint8_t* data = new uint8_t[0x40]();
  track->Finish(data, 0x40, 0);
  b.song.Channels()[0].stream = data + 0x2A;
  b.h.Frame();
  EXPECT_EQ(TextsAt(texts, 516, ViewBench::RowY(0) + 8), std::vector<std::string>{"      2A"});
  texts.Clear();
  b.song.Channels()[0].stream = data + 0x2B;
  b.h.Frame();
  EXPECT_EQ(TextsAt(texts, 516, ViewBench::RowY(0) + 8), std::vector<std::string>{"      2B"});
}

TEST(TrackView, RowCountsOfAFourHundredPixelPanel) {
  tolvtest::HostTextRecorder texts;
  ViewBench b(30);
  b.h.Frame();
  int32_t rows = 0;
  for (const auto& c : texts.calls) rows += c.x == 16 && c.font == 3;
  EXPECT_EQ(rows, 25);

  // 60 programs with a sample each: the instrument page lists 48.
  int16_t pcm[16] = {};
  for (int32_t program = 0; program < 60; ++program) {
    const SampleDesc desc = tolvtest::MakeSampleDesc(pcm, 16, 8, 22050, 0, 0, program == 1 ? 2 : 1);
    ASSERT_GE(b.song.liveDevice->AddSample(program, &desc), 0) << program;
  }
  EXPECT_EQ(b.Key('2'), 1);
  texts.Clear();
  b.h.Frame();
  int32_t lines = 0;
  for (const auto& c : texts.calls) lines += c.x + 5 * int32_t(c.text.size()) == 15 && c.y >= PanelY + 16;
  EXPECT_EQ(lines, 48);
  EXPECT_TRUE(texts.Has("INSTRUMENT INFORMATION"));
  EXPECT_TRUE(texts.Has("          (INST)"));
  EXPECT_EQ(TextsAt(texts, 205, PanelY + 16), std::vector<std::string>{"16MN"});
  EXPECT_EQ(TextsAt(texts, 205, PanelY + 24), std::vector<std::string>{"16ST"});
  EXPECT_EQ(TextsAt(texts, 150, PanelY + 16), std::vector<std::string>{"C-5"});
  // The list moves with numeric pad 3 / 1; key 2 again shows sample names.
  b.Key(VK_NUMPAD3);
  texts.Clear();
  b.h.Frame();
  EXPECT_EQ(TextsAt(texts, 205, PanelY + 16), std::vector<std::string>{"16ST"});
  b.Key('2');
  texts.Clear();
  b.h.Frame();
  EXPECT_TRUE(texts.Has("          (SAMPLE)"));
  b.Key('3');
  texts.Clear();
  b.h.Frame();
  EXPECT_TRUE(texts.Has("SYNTHESIZER INFORMATION"));
  b.Picture("trackview-synth");
}

TEST(TrackView, EightBitMonoSampleType) {
  tolvtest::HostTextRecorder texts;
  ViewBench b(1);
  int8_t pcm[8] = {};
  const SampleDesc desc = tolvtest::MakeSampleDesc(pcm, 8, 8, 8000);
  ASSERT_GE(b.song.liveDevice->AddSample(0, &desc), 0);
  b.h.Frame();
  b.Key('2');
  b.h.Frame();
  EXPECT_EQ(TextsAt(texts, 205, PanelY + 16), std::vector<std::string>{" 8MN"});
}

TEST(TrackView, NoteNamesAndNamesOutOfRange) {
  tolvtest::HostTextRecorder texts;
  ViewBench b(4);
  b.AddVoice(0, -5, 10);
  b.AddVoice(1, 200, 10);
  b.AddVoice(2, 125, 10);
  // An unterminated 32-byte instrument name, cut to 16 bytes before a
  // Shift-JIS pair that would straddle the cut.
  int16_t pcm[8] = {};
  const SampleDesc desc = tolvtest::MakeSampleDesc(pcm, 16, 8, 8000);
  ASSERT_GE(b.song.liveDevice->AddSample(3, &desc), 0);
  CInstrument* instrument = b.song.GetInstrument(3, 0, 0);
  ASSERT_NE(instrument, nullptr);
  std::memset(instrument->name, 'n', sizeof instrument->name);
  instrument->name[15] = char(0x82);
  instrument->name[16] = char(0xA0);
  b.song.Channels()[3].Template().SetInstrument(3);
  b.h.Frame();
  const int32_t y = ViewBench::RowY(0) + 1;
  EXPECT_EQ(TextsAt(texts, 551, y), std::vector<std::string>{"---"});
  EXPECT_EQ(TextsAt(texts, 551, y + 16), std::vector<std::string>{"---"});
  EXPECT_EQ(TextsAt(texts, 551, y + 32), std::vector<std::string>{"F-:"});
  EXPECT_EQ(TextsAt(texts, 320, ViewBench::RowY(3)), std::vector<std::string>{std::string(15, 'n')});
}

// The render thread shrinks lists and frees voices while the page draws. An
// entry that is null, lies outside the pool or points into the middle of a
// voice is neither shown nor marked, a count past the capacity is held to
// it, and the row shows the last voice really listed.
TEST(TrackView, StaleListEntriesAreSkipped) {
  tolvtest::HostTextRecorder texts;
  ViewBench b(2);
  CChannel& c = b.song.Channels()[0];
  b.AddVoice(0, 60, 255);
  // New notes (state 1) an octave and two octaves up, loud enough to read.
  CVoice outside;
  outside.state = 1;
  outside.note = 72;
  outside.outVolume = 0xC8;
  CVoice* free = b.song.GetPoolVoice(1);
  ASSERT_NE(free, nullptr);
  free->state = 1;
  free->note = 84;
  free->outVolume = 0xC8;
  c.voiceList[c.voiceCount++] = nullptr;
  c.voiceList[c.voiceCount++] = &outside;
  c.voiceList[c.voiceCount++] = reinterpret_cast<CVoice*>(reinterpret_cast<uint8_t*>(free) + 4);
  const int32_t y = ViewBench::RowY(0);
  auto expectOnlyTheListedVoice = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(TextsAt(texts, 551, y + 1), std::vector<std::string>{"C-5"});
    EXPECT_EQ(TextsAt(texts, 416, y), std::vector<std::string>{"FF"});
    EXPECT_EQ(outside.state, 1);
    EXPECT_EQ(free->state, 1);
    // The C key of octave 4 is lit; those of octaves 5 and 6 are not, in
    // place or two pixels lower.
    EXPECT_EQ(b.Pixel(32 + 4 * 28, y + 11), 79);
    for (int32_t octave : {5, 6})
      for (int32_t row : {y + 11, y + 13}) EXPECT_NE(b.Pixel(32 + octave * 28, row), 79) << octave;
  };
  b.h.Frame();
  expectOnlyTheListedVoice("stale entries");
  c.voiceCount = c.voiceCapacity + 1000;
  texts.Clear();
  b.h.Frame();
  expectOnlyTheListedVoice("a count past the capacity");
  c.voiceCount = 4;
}

TEST(TrackView, ChannelsPastTheMeterTableShowTheirLevel) {
  ScopedGain gain(65536);
  ViewBench b(140, 8);
  b.h.Frame();
  b.Key(VK_NUMPAD1);  // selects the last channel and scrolls to it
  for (int32_t i = 0; i < b.song.channelCount; ++i) b.song.Channels()[i].peak = 1 << 30;
  b.FillGuards();
  b.h.Frame();
  EXPECT_EQ(b.DamagedGuards(), 0u);
  // Full level: all 64 meter pixels lit in the last row.
  const int32_t last = b.song.channelCount - 1 - 115;  // row of the last channel
  EXPECT_EQ(b.Pixel(308 + 63, ViewBench::RowY(last) + 8), 63);
}

TEST(TrackView, MeterFallsByTwoAndZeroGainShowsNothing) {
  ScopedGain scoped(65536);
  int32_t& gain = scoped.gain;
  ViewBench b(1);
  b.song.Channels()[0].peak = 1 << 29;  // level 32 at gain 65536
  b.h.Frame();
  const int32_t y = ViewBench::RowY(0) + 9;
  EXPECT_NE(b.Pixel(308 + 31, y), 34);
  EXPECT_EQ(b.Pixel(308 + 32, y), 34);
  b.song.Channels()[0].peak = 0;
  b.h.Frame();
  EXPECT_NE(b.Pixel(308 + 29, y), 34);
  EXPECT_EQ(b.Pixel(308 + 30, y), 34);
  gain = 0;
  b.song.Channels()[0].peak = 1 << 30;
  for (int i = 0; i < 20; ++i) b.h.Frame();
  EXPECT_EQ(b.Pixel(308, y), 34);
}

TEST(TrackView, PanelAnywhereDrawsInsideTheFrame) {
  struct Case {
    int32_t x, y;
  } cases[] = {{0, 0}, {600, 470}, {-300, -10}, {639, 479}, {100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ViewBench b(30);
    for (int32_t i = 0; i < 30; ++i) b.AddVoice(i, 40 + i, 200, 1, 300 * i - 4000);
    b.Move(b.index, c.x, c.y);
    b.h.Frame();
    b.FillGuards();
    for (int32_t page : {'1', '2', '3'}) {
      b.Key(page);
      b.h.Frame();
    }
    EXPECT_EQ(b.DamagedGuards(), 0u);
  }
}

}  // namespace
