// The status line: its background and icons against the sheet's own text
// art, the message ring and its timing, the clicks and keys, a missing
// sheet, class end without start, and frames of every size.
#include <gtest/gtest.h>

#include "DemoPluginTest.h"
#include "engine/song/Song.h"
#include "support/HostTextRecorder.h"

namespace {

// The sheet's picture from its text art: palette index per pixel (0 clear).
struct SheetArt {
  // Indexes the row first, so x picks the column within sheet row y.
  uint8_t At(int x, int y) const { return rows[size_t(y)][size_t(x)]; }
  // The first test expects 41 rows; the background comes from rows 0-9 and 16-25, and the icons
  // from rows 35-40.
  std::vector<std::vector<uint8_t>> rows = demos::ArtPixels("statusline");
};

// Loads the status line and places it at a given point; Message sends status text to that placed
// index.
struct LineBench : demos::Bench {
  using Bench::Bench;
  int32_t Place(int32_t x, int32_t y) {
    slot = Load("statusline");
    EXPECT_GE(slot, 0);
    return Put(slot, x, y);
  }
  // The text and optional style travel as pointers in the two message parameters; a null style
  // gets the default colour and duration tested below.
  intptr_t Message(int32_t index, const char* text, const StatusMessageStyle* style = nullptr) {
    return Send(index, DemoMsgStatusMessage, reinterpret_cast<intptr_t>(text),
                reinterpret_cast<intptr_t>(style));
  }
  int32_t slot = -1;
};

TEST(StatusLine, BackgroundAndIconsComeFromTheSheet) {
  LineBench b;
  const SheetArt art;
  ASSERT_EQ(art.rows.size(), 41u);
  CSong song;
  song.midiMode = 1;
  const int32_t index = b.Place(0, 400);
  b.h.Frame();
  for (int32_t r = 0; r < 10; ++r) {
    // The first 275 columns copy sheet rows 0-9 in place, and the remaining 365 columns come from
    // sheet rows 16-25 starting at sheet column 0: screen (300, 403) is compared with sheet (25,
    // 19).
    for (int32_t c = 0; c < 275; ++c) ASSERT_EQ(b.Pixel(c, 400 + r), art.At(c, r)) << c << "," << r;
    for (int32_t c = 0; c < 640 - 275; ++c) ASSERT_EQ(b.Pixel(275 + c, 400 + r), art.At(c, 16 + r)) << c;
  }
  // A song in midi mode, flag 0x10 and options 32 and 33 together light the four icons checked
  // below.
  b.h.player.song = &song;
  b.h.player.flags = 0x10;
  b.h.player.options[32] = 1;
  b.h.player.options[33] = 1;
  b.h.Frame();
  b.Picture("statusline");
  struct Icon {
    int32_t sheetX, width, x, y;
  } icons[] = {{141, 11, 275 + 141, 2}, {174, 20, 449, 2}, {3, 15, 278, 2}, {24, 15, 299, 2}};
  for (const Icon& icon : icons)
    for (int32_t r = 0; r < 6; ++r)
      for (int32_t c = 0; c < icon.width; ++c)
        if (const uint8_t v = art.At(icon.sheetX + c, 35 + r)) {
          ASSERT_EQ(b.Pixel(icon.x + c, 400 + icon.y + r), v) << icon.sheetX << ": " << c << "," << r;
        }
  (void)index;
}

TEST(StatusLine, NoSongNoFlagsNoOptionsDrawNoIcons) {
  LineBench b;
  const SheetArt art;
  b.Place(0, 0);
  b.h.player.optionsFail = true;
  b.h.player.options[32] = 1;
  b.h.Frame();
  // Without a song, flags or readable options, icon columns 278-292 on row 2 keep the background,
  // which is sheet row 18 from column 3 (278 - 275).
  for (int32_t c = 0; c < 15; ++c) EXPECT_EQ(b.Pixel(278 + c, 2), art.At(3 + c, 16 + 2)) << c;
}

TEST(StatusLine, DefaultStyleShowsInColour27ForFourSeconds) {
  tolvtest::HostTextRecorder texts;
  LineBench b;
  const int32_t index = b.Place(0, 300);
  b.h.Frame();
  EXPECT_EQ(b.Message(index, "Load Song Error!"), 0);
  texts.Clear();
  // The text stays through 3999 ms and is gone after one more millisecond, so the default lasts
  // 4000 ms; it is drawn at x 8 on the line's own row.
  b.h.Frame(3999);
  ASSERT_EQ(texts.calls.size(), 1u);
  EXPECT_TRUE(texts.calls[0].kanji);
  EXPECT_EQ(texts.calls[0].text, "Load Song Error!");
  EXPECT_EQ(texts.calls[0].x, 8);
  EXPECT_EQ(texts.calls[0].y, 300);
  EXPECT_EQ(texts.calls[0].colour, 27);
  EXPECT_EQ(texts.calls[0].font, 1);
  texts.Clear();
  b.h.Frame(1);
  EXPECT_TRUE(texts.calls.empty());

  // A style's colour, start and duration.
  const StatusMessageStyle style{0, 40, int32_t(GetTickCount()) - 500, 1000};
  b.Message(index, "styled", &style);
  texts.Clear();
  b.h.Frame(499);
  ASSERT_EQ(texts.calls.size(), 1u);
  EXPECT_EQ(texts.calls[0].colour, 40);
  texts.Clear();
  b.h.Frame(1);
  EXPECT_TRUE(texts.calls.empty());
  // A null text is accepted and returns 0; the following frame must not fail.
  EXPECT_EQ(b.Message(index, nullptr), 0);
  b.h.Frame();
}

TEST(StatusLine, LongTextIsCutTo255Bytes) {
  tolvtest::HostTextRecorder texts;
  // At 5 pixels a character, 255 characters need 1275 pixels, so every kept byte fits on the line.
  LineBench b(2048, 100);  // wide enough for 255 characters of 5 pixels
  const int32_t index = b.Place(0, 0);
  const std::string text(300, 'x');
  b.Message(index, text.c_str());
  b.h.Frame();
  ASSERT_EQ(texts.calls.size(), 1u);
  EXPECT_EQ(texts.calls[0].text, std::string(255, 'x'));
}

TEST(StatusLine, BurstShowsEachEightDrawsTheLastInFullAndFreesTheRing) {
  tolvtest::HostTextRecorder texts;
  LineBench b;
  const int32_t index = b.Place(0, 0);
  for (int32_t i = 0; i < 32; ++i) b.Message(index, ("message " + std::to_string(i)).c_str());
  // The 32 stored messages fill the ring while the first is still active, so the 33rd is never
  // stored or shown.
  b.Message(index, "refused");  // the ring is full while the first is active
  std::vector<std::string> shown;
  // At 20 ms a draw, each waiting message holds 8 draws. The last starts at draw 31 * 8 = 248 and
  // runs 4000 / 20 = 200 draws, and 5 extra draws check that it ends.
  for (int32_t frame = 0; frame < 31 * 8 + 200 + 5; ++frame) {
    texts.Clear();
    b.h.Frame(20);
    shown.push_back(texts.calls.empty() ? "" : texts.calls[0].text);
  }
  for (int32_t i = 0; i < 31; ++i)
    for (int32_t k = 0; k < 8; ++k) ASSERT_EQ(shown[size_t(i * 8 + k)], "message " + std::to_string(i)) << i;
  // The last became current at draw 248 and shows its 4000 ms.
  for (int32_t k = 0; k < 200; ++k) ASSERT_EQ(shown[size_t(248 + k)], "message 31") << k;
  EXPECT_EQ(shown[248 + 200], "");
  for (const std::string& s : shown) EXPECT_NE(s, "refused");
  // Every entry was freed: 32 more are stored.
  for (int32_t i = 0; i < 32; ++i) b.Message(index, "again");
  texts.Clear();
  b.h.Frame();
  EXPECT_TRUE(texts.Has("again"));
}

TEST(StatusLine, ClickBoxesAndKeysToggleOptions) {
  LineBench b;
  const int32_t index = b.Place(0, 0);
  struct Case {
    int32_t x, y, option;
  } cases[] = {{280, 5, 32}, {295, 12, 32}, {296, 12, -1}, {141, 2, 16},
               {299, 2, 33}, {449, 8, 17},  {470, 9, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    b.h.player.Clear();
    // The click point is packed with x in the low 16 bits and y in the high 16 bits.
    b.Send(index, WM_LBUTTONDOWN, MK_LBUTTON, intptr_t(uint32_t(c.x) | uint32_t(c.y) << 16));
    if (c.option < 0) {
      EXPECT_EQ(b.h.player.Count("SetOption"), 0);
    } else {
      // The trailing space keeps, for example, option 3 from matching a log line about option 32.
      EXPECT_EQ(b.h.player.Count("SetOption " + std::to_string(c.option) + " "), 1);
    }
  }
  b.h.player.options[32] = 0;
  b.h.player.options[33] = 1;
  // Both keys return 0 and invert their options: B turns 32 from 0 to 1, and N turns 33 from 1 to
  // 0.
  EXPECT_EQ(b.h.Key('B'), 0);
  EXPECT_EQ(b.h.Key('N'), 0);
  EXPECT_EQ(b.h.player.options[32], 1);
  EXPECT_EQ(b.h.player.options[33], 0);
  // When options can't be read, neither the key nor a click inside the option-32 box calls
  // SetOption.
  b.h.player.optionsFail = true;
  b.h.player.Clear();
  b.h.Key('B');
  b.Send(index, WM_LBUTTONDOWN, MK_LBUTTON, intptr_t(280 | 5 << 16));
  EXPECT_EQ(b.h.player.Count("SetOption"), 0);
}

TEST(StatusLine, MissingSheetRefusesTheClass) {
  demos::Bench b;
  // Moving to the root directory leaves the sheet out of reach, and placing the class must then
  // fail with a negative result.
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_LT(b.h.manager.PutDemo(b.Load("statusline"), 0, 0, -1), 0);
}

TEST(StatusLine, ClassEndWithoutStartIsHarmless) {
  const DemoMessageProc proc = demos::ClassProc("statusline");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc(nullptr, DemoMsgStaticDestroy, 0, 0), 0);
  EXPECT_EQ(proc(nullptr, DemoMsgSetCallBack, 0, 0), 0);
  // The call order matters: destroy before any start, and a callback with no table, both return 0;
  // a start without a table is refused.
  EXPECT_EQ(proc(nullptr, DemoMsgStaticCreate, 0, 0), 0);  // no table: refused
  EXPECT_EQ(proc(nullptr, DemoMsgStaticDestroy, 0, 0), 0);
}

TEST(StatusLine, EveryPlaceAndFrameSizeLeavesTheGuardRows) {
  struct Case {
    int32_t width, height, x, y;
  } cases[] = {{640, 480, 0, 0}, {640, 480, 0, 475}, {640, 480, 600, 470},
               {320, 200, 0, 0}, {320, 200, 0, 195}, {320, 200, 65535, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    LineBench b(c.width, c.height);
    CSong song;
    song.midiMode = 1;
    b.h.player.song = &song;
    b.h.player.flags = 0x10;
    b.h.player.options[32] = b.h.player.options[33] = 1;
    const int32_t index = b.Place(0, 0);
    b.h.Frame();
    b.FillGuards();
    // The guards are filled after the first frame, so only damage from the moved line and its long
    // message is counted.
    b.Move(index, c.x, c.y);
    b.Message(index, "a message long enough to leave a narrow frame behind it, and more");
    b.h.Frame();
    b.h.Frame();
    EXPECT_EQ(b.DamagedGuards(), 0u);
  }
}

}  // namespace
