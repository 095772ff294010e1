// The title panel and the title strip drawn by a demo manager for a known
// song: the pixels of their sprites (cut from a sheet made here, one
// colour per sprite), of their texts (compared with the same texts drawn
// by the host's own text routines) and of the position bar and beat dot;
// and a start without the sheet, where the widget classes refuse to start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CallBackTable.h"
#include "engine/song/Song.h"
#include "engine/song/SpineFixtures.h"
#include "player/app/widgets/BuiltinWidgets.h"
#include "player/demo/DemoPlugin.h"
#include "player/demo/HostServices.h"
#include "support/BitmapFixtures.h"
#include "support/DemoHarness.h"
#include "support/Scratch.h"

namespace {

// Sheet values, one per sprite rectangle; on screen each is 16 higher
// (the sheet's palette offset).
enum Sheet : uint8_t {
  EmptyBar = 1,
  FilledBar = 2,
  Dot = 3,  // the filled bar's first pixel is the beat dot
  Background = 5,
  Pointer = 6,
  TimeLabel = 7,
  TempoLabel = 8,
  TransposeLabel = 9,
  VoicesLabel = 10,
  SpeedLabel = 11,
  SongMark = 12,
  LoadingMark = 13,
};
constexpr uint8_t OnScreen(uint8_t v) { return uint8_t(v + 16); }

std::string MakeSheet() {
  constexpr int32_t w = 256, h = 64;
  std::vector<uint8_t> pixels(size_t(w * h), 0);
  auto fill = [&](int32_t x, int32_t y, int32_t rw, int32_t rh, uint8_t v) {
    for (int32_t r = y; r < y + rh; ++r)
      for (int32_t c = x; c < x + rw; ++c) pixels[size_t(r * w + c)] = v;
  };
  fill(0, 0, 256, 15, Background);
  fill(0, 16, 8, 11, Pointer);
  fill(48, 32, 29, 8, TimeLabel);
  fill(0, 48, 16, 8, TempoLabel);
  fill(16, 48, 16, 8, TransposeLabel);
  fill(32, 48, 22, 8, VoicesLabel);
  fill(54, 48, 28, 8, SpeedLabel);
  fill(64, 16, 128, 5, EmptyBar);
  fill(64, 24, 128, 5, FilledBar);
  fill(64, 24, 1, 1, Dot);
  fill(0, 32, 48, 8, SongMark);
  fill(78, 32, 47, 8, LoadingMark);
  const std::vector<uint8_t> bmp = tolvtest::MakeBmp(w, h, pixels);
  return std::string(bmp.begin(), bmp.end());
}

// Pixel (x, y) of the frame just drawn (the buffer keeps it until the
// next present).
uint8_t At(int32_t x, int32_t y) { return Frame.pixels[Frame.Rows()[y] + x]; }

std::vector<uint8_t> Region(int32_t x, int32_t y, int32_t w, int32_t h) {
  std::vector<uint8_t> out;
  for (int32_t r = y; r < y + h; ++r)
    for (int32_t c = x; c < x + w; ++c) out.push_back(At(c, r));
  return out;
}

void ClearFrame() {
  for (int32_t y = 0; y < Frame.displayHeight; ++y)
    std::memset(&Frame.pixels[Frame.Rows()[y]], 0, size_t(Frame.displayWidth));
}

int32_t Inked(const std::vector<uint8_t>& pixels) {
  int32_t n = 0;
  for (uint8_t p : pixels) n += p != 0;
  return n;
}

struct TitleFixture : ::testing::Test {
  std::string dir = tolvtest::ScratchDir("titles");
  std::unique_ptr<tolvtest::InDirectory> in;
  std::unique_ptr<tolvtest::DemoHarness> h;
  CSong song;
  int32_t panelX = 8, panelY = 40;

  void SetUp() override { Start(640, 480); }
  void TearDown() override {
    h.reset();
    in.reset();
  }
  // A harness of that size with the strip at (stripX, 4) and the panel at
  // (panelX, panelY).
  void Start(int32_t width, int32_t height, int32_t stripX = 0, bool panel = true) {
    h.reset();
    in.reset();
    tolvtest::WriteBytes(dir + "/tolv.bmp", MakeSheet());
    std::string skin = "putdemo 1 " + std::to_string(stripX) + " 4\n";
    if (panel) skin += "putdemo 0 " + std::to_string(panelX) + " " + std::to_string(panelY) + "\n";
    skin += "setdisplaysize " + std::to_string(width) + " " + std::to_string(height) + "\n";
    tolvtest::WriteBytes(dir + "/titles.skin", skin);
    in = std::make_unique<tolvtest::InDirectory>(dir);
    h = std::make_unique<tolvtest::DemoHarness>(width, height);
    ASSERT_TRUE(h->LoadResources());
    RegisterBuiltinWidgets(h->manager, dir);
    ASSERT_EQ(h->manager.LoadSkin("titles.skin"), 1);
    h->screen.Open(width, height, 8);
  }
  void UseSong() {
    ASSERT_EQ(song.Create(1, 1, 4, 1, 1, 0), 0);
    song.tempo = 120;
    song.tempoBase = 480;
    song.transpose = -3;
    song.speed = 6;
    song.Voices()[1].state = 1;
    song.Voices()[3].state = 5;
    song.songLength = 1000;
    song.Conductor().ticksPlayed = 500;
    song.Conductor().samplesPlayed = 66150;
    std::strcpy(song.title, "Known Song");
    h->player.song = &song;
  }
  // The text as the host draws it, in a region of the cleared frame.
  std::vector<uint8_t> KanjiText(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font,
                                 int32_t w, int32_t rows) {
    ClearFrame();
    HostCallBacks().PutKanjiText(x, y, text, colour, font);
    return Region(x, y, w, rows);
  }
  std::vector<uint8_t> SpriteText(int32_t x, int32_t y, const char* text, int32_t w) {
    ClearFrame();
    HostCallBacks().PutText(x, y, text, 3);
    return Region(x, y, w, 8);
  }
  // Columns of the position bar's row `row` (0 ... 4) of the last frame.
  std::vector<uint8_t> BarRow(int32_t row) { return Region(panelX + 352, panelY + 8 + row, 128, 1); }
  std::vector<uint8_t> DotRow() { return Region(panelX + 352, panelY + 14, 128, 1); }
};

TEST_F(TitleFixture, WithoutASongThePanelShowsItsBackgroundAndBuildTextOnly) {
  h->manager.OnMouseMove(0, 20 | 20 << 16);
  h->Frame();
  const int32_t x = panelX, y = panelY;
  EXPECT_EQ(Inked(Region(x, y, 256, 15)), 256 * 15);
  EXPECT_EQ(At(x + 100, y + 7), OnScreen(Background));
  const std::vector<uint8_t> build = Region(x, y + 16, 160, 6);
  EXPECT_EQ(Inked(Region(x + 256, y, 224, 15)), 0) << "no song: no labels, values or bar";
  EXPECT_EQ(At(20, 20), 0) << "no song: no pointer";
  EXPECT_EQ(build, KanjiText(x, y + 16, "BLDVER Aug  3 1999 02:15:41", 24, 3, 160, 6));
  EXPECT_GT(Inked(build), 20);
  // The strip shows nothing either.
  h->Frame();
  EXPECT_EQ(Inked(Region(0, 0, 640, 16)), 0);
}

TEST_F(TitleFixture, PanelShowsTheSongsValuesTimeAndPosition) {
  UseSong();
  h->Frame();
  const int32_t x = panelX, y = panelY;
  struct Label {
    int32_t dx, dy, w;
    uint8_t value;
  };
  for (const Label l :
       {Label{256, 0, 16, TempoLabel}, Label{290, 0, 16, TransposeLabel}, Label{324, 0, 22, VoicesLabel},
        Label{363, 0, 28, SpeedLabel}, Label{256, 8, 29, TimeLabel}}) {
    EXPECT_EQ(At(x + l.dx, y + l.dy), OnScreen(l.value)) << l.dx;
    EXPECT_EQ(At(x + l.dx + l.w - 1, y + l.dy + 7), OnScreen(l.value)) << l.dx;
  }
  // The values beside their labels, each as the host draws it.
  struct Value {
    int32_t dx, w;
    const char* text;
  };
  std::vector<std::vector<uint8_t>> drawn;
  const Value values[] = {{274, 16, "120"}, {308, 16, " -3"}, {350, 13, "  2"}, {392, 16, "  6"}};
  for (const Value& v : values) drawn.push_back(Region(x + v.dx, y, v.w, 7));
  const std::vector<uint8_t> time = Region(x + 288, y + 8, 60, 8);
  const std::vector<uint8_t> bar = BarRow(0), lastBarRow = BarRow(4), dot = DotRow();
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::vector<uint8_t> want = KanjiText(x + values[i].dx, y, values[i].text, 25, 3, values[i].w, 7);
    EXPECT_EQ(drawn[i], want) << values[i].text;
    EXPECT_GT(Inked(want), 0);
  }
  // 66150 frames are one and a half seconds.
  EXPECT_EQ(time, SpriteText(x + 288, y + 8, "00:01.50", 60));
  EXPECT_NE(time, SpriteText(x + 288, y + 8, "00:01.49", 60));

  // 500 of 1000 ticks: columns 0 to 63 filled, 64 to 127 empty.
  for (int32_t c = 0; c < 128; ++c) {
    const uint8_t want = c < 64 ? OnScreen(c == 0 ? Dot : FilledBar) : OnScreen(EmptyBar);
    EXPECT_EQ(bar[size_t(c)], want) << c;
    EXPECT_EQ(lastBarRow[size_t(c)], c < 64 ? OnScreen(FilledBar) : OnScreen(EmptyBar)) << c;
  }
  // The beat dot: 120 * 500 * 4 / 480 = 500, column 500 mod 128 = 116.
  EXPECT_EQ(Inked(dot), 1);
  EXPECT_EQ(dot[116], OnScreen(Dot));
}

TEST_F(TitleFixture, PositionBarAndBeatDotForEdgeValues) {
  UseSong();
  struct Case {
    const char* name;
    int32_t songLength, ticks, tempo, tempoBase;
    int32_t filled;  // filled columns, -1: the empty bar alone
    int32_t dot;     // beat dot column, -1: none
  };
  const Case cases[] = {
      {"start", 1000, 0, 120, 480, 0, 0},
      {"past the end", 1000, 5000, 120, 480, 128, 5000 % 128},
      {"negative ticks count as 0", 1000, -300, 120, 480, 0, 0},
      {"no length", 0, 500, 120, 480, -1, 116},
      {"tempo base 0: no dot", 1000, 500, 120, 0, 64, -1},
      {"negative tempo base: no dot", 1000, 500, 120, -480, 64, -1},
      // Products beyond 32 bits: 100000000 * 128 and 220 * 100000000 * 4.
      {"long song", 200000000, 100000000, 220, 480, 64, int32_t(220LL * 100000000 * 4 / 480 % 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    song.songLength = c.songLength;
    song.Conductor().ticksPlayed = c.ticks;
    song.tempo = c.tempo;
    song.tempoBase = c.tempoBase;
    h->Frame();
    const std::vector<uint8_t> bar = BarRow(2), dot = DotRow();
    for (int32_t col = 0; col < 128; ++col) {
      const uint8_t want = col < c.filled ? OnScreen(FilledBar) : OnScreen(EmptyBar);
      ASSERT_EQ(bar[size_t(col)], want) << col;
    }
    if (c.dot < 0) {
      EXPECT_EQ(Inked(dot), 0);
    } else {
      EXPECT_EQ(Inked(dot), 1);
      EXPECT_EQ(dot[size_t(c.dot)], OnScreen(Dot));
    }
  }
}

TEST_F(TitleFixture, NegativePlayTimeShowsZero) {
  UseSong();
  song.Conductor().samplesPlayed = 0;
  song.samplesRendered = -44100;
  h->Frame();
  const std::vector<uint8_t> time = Region(panelX + 288, panelY + 8, 60, 8);
  EXPECT_EQ(time, SpriteText(panelX + 288, panelY + 8, "00:00.00", 60));
  // The conductor's count wins while it is not 0.
  song.samplesRendered = 44100 * 61;
  h->Frame();
  EXPECT_EQ(Region(panelX + 288, panelY + 8, 60, 8), SpriteText(panelX + 288, panelY + 8, "01:01.00", 60));
}

// The play time is the song's own position: a restart (F5 rewinds the
// song to its start) shows it from 0 again, and once a fade (F8) has
// stopped the song it stands while silence is rendered.
TEST_F(TitleFixture, PlayTimeStartsAgainAtARestartAndStandsOnceTheSongStops) {
  ASSERT_EQ(song.Create(1, 1, 4, 1, 2, 0), 0);
  spinetest::SetTrackBytes(song, 0,
                           {0x84, 0x00, 0x00, 0x90, 0x05, 0x84, 0x01, 0x80});  // an event every 480 frames
  spinetest::SetTrackBytes(song, 1, {0x90, 0x7F, 0x80});
  h->player.song = &song;
  h->Frame();  // the frame the texts are compared in
  std::vector<int32_t> out(2 * 882);
  auto render = [&](int64_t frames) {
    for (; frames > 0; frames -= 882) song.Render(out.data(), 882);
  };
  auto shown = [&] {
    h->Frame();
    return Region(panelX + 288, panelY + 8, 60, 8);
  };
  auto text = [&](const char* t) { return SpriteText(panelX + 288, panelY + 8, t, 60); };
  ASSERT_EQ(song.Rewind(0), 1);
  render(3 * 44100);
  EXPECT_EQ(shown(), text("00:03.00"));
  ASSERT_EQ(song.Rewind(0), 1);  // F5
  EXPECT_EQ(shown(), text("00:00.00"));
  render(44100);
  EXPECT_EQ(shown(), text("00:01.00"));
  song.SetFadeOut(1, 20);  // F8: 256 steps of 882 frames
  render(256 * 882);
  EXPECT_EQ(song.fadeOn, 0) << "the fade has stopped the song";
  const std::vector<uint8_t> stopped = shown();
  EXPECT_EQ(stopped, text("00:06.10")) << "where the block of the stop began";
  render(2 * 44100);
  EXPECT_EQ(shown(), stopped);
}

TEST_F(TitleFixture, AnyKeyHidesThePointerUntilTheMouseMoves) {
  UseSong();
  const int32_t px = 300, py = 200;
  h->manager.OnMouseMove(0, px | py << 16);
  h->Frame();
  EXPECT_EQ(At(px, py), OnScreen(Pointer));
  EXPECT_EQ(At(px + 7, py + 10), OnScreen(Pointer));
  EXPECT_EQ(At(px + 8, py), 0);
  h->Key('A');
  h->Frame();
  EXPECT_EQ(At(px, py), 0);
  h->Frame();
  EXPECT_EQ(At(px, py), 0);
  h->manager.OnMouseMove(0, (px + 1) | py << 16);
  h->Frame();
  EXPECT_EQ(At(px + 1, py), OnScreen(Pointer));
}

TEST_F(TitleFixture, StripShowsTheMarkAndTitle) {
  UseSong();
  struct Case {
    const char* name;
    bool loading;
    int32_t playState;
    uint8_t mark;
    const char* title;
  };
  for (const Case c : {Case{"stopped", false, 0, OnScreen(SongMark), "Known Song"},
                       Case{"playing", false, 1, uint8_t(OnScreen(SongMark) + 4), "Known Song"},
                       Case{"loading", true, 1, OnScreen(LoadingMark), "Coming Next"}}) {
    SCOPED_TRACE(c.name);
    song.playState = c.playState;
    h->player.loaderBusy = c.loading;
    h->player.standbyTitle = "Coming Next";
    h->Frame();
    EXPECT_EQ(At(0, 4 + 3), c.mark);
    EXPECT_EQ(At(46, 4 + 10), c.mark);
    const std::vector<uint8_t> title = Region(48, 4, 200, 12);
    EXPECT_EQ(title, KanjiText(48, 4, c.title, 137, 0, 200, 12));
    EXPECT_GT(Inked(title), 20);
  }
}

// A second manager with the widgets registered after this one's: the strip
// this manager draws still reads this manager's player.
TEST_F(TitleFixture, TheStripReadsThePlayerOfTheManagerThatDrawsIt) {
  tolvtest::DemoHarness other;
  RegisterBuiltinWidgets(other.manager, dir);
  // The frame is the program's one: this harness's screen lays it out again.
  h->screen.Open(640, 480, 8);
  h->player.loaderBusy = true;
  h->player.standbyTitle = "Coming Next";
  h->Frame();
  EXPECT_EQ(At(0, 4 + 3), OnScreen(LoadingMark));
  EXPECT_EQ(Region(48, 4, 200, 12), KanjiText(48, 4, "Coming Next", 137, 0, 200, 12));
  h->player.loaderBusy = false;
}

TEST_F(TitleFixture, StripTitleStaysAtColumn48WhereverTheStripIs) {
  Start(640, 480, 300);
  UseSong();
  h->Frame();
  EXPECT_EQ(At(300, 7), OnScreen(SongMark));
  EXPECT_EQ(At(0, 7), 0);
  EXPECT_EQ(Region(48, 4, 200, 12), KanjiText(48, 4, "Known Song", 137, 0, 200, 12));
}

TEST_F(TitleFixture, LongTitlesAreClippedAtTheFramesRightEdge) {
  // A title that fills all 64 bytes without an end, followed by other text
  // in the song record: only the 64 bytes are shown.
  UseSong();
  std::memset(song.title, 'W', sizeof song.title);
  std::memset(song.workingDirectory, 'X', 16);
  const std::string title(sizeof song.title, 'W');
  h->Frame();
  const std::vector<uint8_t> wide = Region(48, 4, 592, 12);
  EXPECT_EQ(wide, KanjiText(48, 4, title.c_str(), 137, 0, 592, 12));
  std::vector<uint8_t> fits;
  // 45 whole glyphs of 6 columns fit in the 272 columns from 48 to 319.
  for (int32_t r = 0; r < 12; ++r)
    fits.insert(fits.end(), wide.begin() + r * 592, wide.begin() + r * 592 + 270);

  // On a frame narrower than the title (the strip alone) the part that
  // fits is drawn and nothing spills into other rows.
  Start(320, 200, 0, false);
  h->player.song = &song;
  h->Frame();
  EXPECT_EQ(Region(48, 4, 270, 12), fits);
  EXPECT_EQ(Inked(Region(318, 4, 2, 12)), 0) << "the glyph that does not fit is left out";
  EXPECT_EQ(Inked(Region(0, 0, 320, 4)), 0);
  EXPECT_EQ(Inked(Region(0, 16, 320, 184)), 0);
  for (int32_t y = 4; y < 16; ++y)
    for (int32_t x = 0; x < 48; ++x)
      ASSERT_TRUE(At(x, y) == 0 || At(x, y) == OnScreen(SongMark)) << x << " " << y;
}

// Without "tolv.bmp" (neither in the working nor in the start directory)
// the panel, the strip and the button refuse to start: their slots stay
// empty and the skin's putdemo lines place inert instances, which neither
// draw nor take the pointer or keys; the scrollbar, drawn without the
// sheet, starts all the same. With the sheet there the same skin draws the
// panel and the strip as well.
TEST(WidgetSheet, WithoutTheSheetTheClassesRefuseAndTheirInstancesAreInert) {
  const std::string dir = tolvtest::ScratchDir("nosheet");
  tolvtest::WriteBytes(dir + "/widgets.skin",
                       "putdemo 0 8 40\nputdemo 1 0 4\nputdemo 3 100 100\nputdemo 4 200 100\n"
                       "setdisplaysize 640 480\n");
  tolvtest::InDirectory in(dir);
  for (const bool sheet : {false, true}) {
    if (sheet) tolvtest::WriteBytes(dir + "/tolv.bmp", MakeSheet());
    tolvtest::DemoHarness h(640, 480);
    ASSERT_TRUE(h.LoadResources());
    RegisterBuiltinWidgets(h.manager, dir);
    ASSERT_EQ(h.manager.LoadSkin("widgets.skin"), 1) << sheet;
    for (const int32_t slot : {TitlePanelSlot, TitleStripSlot, ButtonSlot, ScrollBarSlot}) {
      const CDemoPlugin* plugin = h.manager.GetPlugin(slot);
      EXPECT_EQ(plugin && plugin->valid, sheet || slot == ScrollBarSlot)
          << "slot " << slot << " sheet " << sheet;
    }
    EXPECT_EQ(h.manager.List().Count(), 4) << "one instance for each putdemo";
    h.screen.Open(640, 480, 8);
    h.manager.OnMouseMove(0, 20 | 20 << 16);
    h.Click(205, 105);
    h.Click(20, 45);
    h.Key('A');
    h.Frame();
    h.Frame();
    const int32_t bar = Inked(Region(100, 100, 8, 8)), all = Inked(Region(0, 0, 640, 480));
    EXPECT_EQ(bar, 64) << sheet;
    if (sheet)
      EXPECT_GT(all, bar + 256 * 15) << "the panel and the strip draw";
    else
      EXPECT_EQ(all, bar) << "only the scrollbar draws";
  }
}

}  // namespace
