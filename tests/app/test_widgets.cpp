// The built-in scrollbar and button through their message procedures, as
// the demo manager calls them.
#include <gtest/gtest.h>

#include "CallBackTable.h"
#include "WinNumbers.h"
#include "player/app/widgets/BuiltinWidgets.h"
#include "support/BitmapFixtures.h"

namespace {

using tolvtest::MemoryScreen;

// Calls the widget kind's message procedure directly. A null instance addresses the kind itself,
// as for create, set-callback and get-name. The result is whatever the procedure returns, such as
// the new instance from create or the position from SBM_GETPOS.
intptr_t Send(const DemoInfo& info, void* instance, int32_t message, intptr_t a = 0, intptr_t b = 0) {
  return info.messageProc(instance, message, a, b);
}

// Puts x in the low 16 bits and y in the high 16, masking each first. For example, Pack(8, 50) is
// 8 | 50 << 16 = 0x00320008.
intptr_t Pack(int32_t x, int32_t y) { return intptr_t((x & 0xFFFF) | (y & 0xFFFF) << 16); }

struct ScrollBarFixture : ::testing::Test {
  void* bar = nullptr;
  void SetUp() override {
    // Create returns the new instance as an integer. The fixture keeps it until TearDown sends
    // DemoMsgDestroy.
    bar = reinterpret_cast<void*>(Send(ScrollBarInfo, nullptr, DemoMsgCreate));
    // The bar covers columns 4..11 and rows 2..51, so Thumb's probe at column 6 runs down its
    // middle.
    Send(ScrollBarInfo, bar, WM_MOVE, 0, Pack(4, 2));
    Send(ScrollBarInfo, bar, WM_SIZE, 0, Pack(8, 50));
    // cbSize 28 is seven 4-byte fields. A range of 0..100 with a page of 10 leaves positions
    // 0..90, so 45 is the middle.
    SCROLLINFO info{
        .cbSize = 28,
        .fMask = SIF_ALL,
        .nMin = 0,
        .nMax = 100,
        .nPage = 10,
        .nPos = 45,
        .nTrackPos = 0,
    };
    Send(ScrollBarInfo, bar, SBM_SETSCROLLINFO, 0, reinterpret_cast<intptr_t>(&info));
  }
  void TearDown() override { Send(ScrollBarInfo, bar, DemoMsgDestroy); }
  // The first and last row of the thumb (colours other than the track's).
  std::pair<int32_t, int32_t> Thumb(MemoryScreen& screen) {
    // Clearing first keeps earlier draws out of the scan. Colour 0 is the cleared screen and 20 is
    // the track.
    screen.Clear();
    Send(ScrollBarInfo, bar, DemoMsgDraw);
    int32_t first = -1, last = -1;
    // If no row differs from the background or the track, the result is {-1, -1}.
    for (int32_t y = 0; y < 64; ++y) {
      const uint8_t c = screen.At(6, y);
      if (c != 0 && c != 20) {
        if (first < 0) first = y;
        last = y;
      }
    }
    return {first, last};
  }
};

TEST_F(ScrollBarFixture, ThumbSizeAndPlace) {
  MemoryScreen screen(64, 64);
  ASSERT_TRUE(screen.Opened());
  // Track 48 rows, thumb 10 * 48 / 100 = 4 rows at 1 + 44 * 45 / 90.
  EXPECT_EQ(Thumb(screen), std::make_pair(2 + 23, 2 + 26));
  EXPECT_EQ(screen.At(6, 2), 20);
  EXPECT_EQ(screen.At(6, 2 + 23), 24);  // light top edge
  EXPECT_EQ(screen.At(6, 2 + 26), 18);  // dark bottom edge
}

TEST_F(ScrollBarFixture, SetPosClampsToTheRange) {
  struct Case {
    int32_t pos, stored;
  };
  // 200 clamps to 90 (nMax 100 minus nPage 10) and -5 clamps to 0. 90 itself is kept.
  for (const Case& c : {Case{200, 90}, Case{-5, 0}, Case{50, 50}, Case{90, 90}}) {
    Send(ScrollBarInfo, bar, SBM_SETPOS, c.pos);
    EXPECT_EQ(Send(ScrollBarInfo, bar, SBM_GETPOS), c.stored) << c.pos;
  }
}

TEST_F(ScrollBarFixture, AnyStoredPositionKeepsTheThumbInsideTheTrack) {
  MemoryScreen screen(64, 64);
  struct Case {
    int32_t pos;
    uint32_t page;
    int32_t max;
    std::pair<int32_t, int32_t> rows;
  };
  // The thumb sits at offsets 1..48 of the bar. Positions far outside the range pin it to either
  // end, rows 3..6 or 47..50. A huge range with a page of 1 still leaves a one-row thumb, not an
  // empty one.
  for (const Case& c : {Case{1000000000, 10, 100, {2 + 45, 2 + 48}}, Case{-1000000000, 10, 100, {3, 6}},
                        Case{0, 1, 1000000000, {3, 3}}, Case{2000000000, 1, 1000000000, {2 + 48, 2 + 48}}}) {
    // Each case sets only the range, page and position, on top of the previous case.
    SCROLLINFO info{
        .cbSize = 28,
        .fMask = SIF_RANGE | SIF_PAGE | SIF_POS,
        .nMin = 0,
        .nMax = c.max,
        .nPage = c.page,
        .nPos = c.pos,
        .nTrackPos = 0,
    };
    Send(ScrollBarInfo, bar, SBM_SETSCROLLINFO, 0, reinterpret_cast<intptr_t>(&info));
    EXPECT_EQ(Thumb(screen), c.rows) << c.pos << " " << c.max;
  }
}

TEST_F(ScrollBarFixture, HiddenAnswersNothingAndDrawsNothing) {
  MemoryScreen screen(64, 64);
  // A hidden bar answers SBM_GETPOS with 0. Its stored 45 survives, as the check after showing it
  // again proves.
  Send(ScrollBarInfo, bar, DemoMsgShow, 0);
  EXPECT_EQ(Send(ScrollBarInfo, bar, SBM_GETPOS), 0);
  screen.Clear();
  Send(ScrollBarInfo, bar, DemoMsgDraw);
  EXPECT_EQ(screen.Inked(), 0);
  Send(ScrollBarInfo, bar, DemoMsgShow, 1);
  EXPECT_EQ(Send(ScrollBarInfo, bar, SBM_GETPOS), 45);
}

// The button's services: GetDemo and SendDemoMessage recorded.
struct Sent {
  int32_t index, message;
};
// The callbacks are plain function pointers without context, so what they record lives in globals.
std::vector<Sent> sent;
int32_t lastIndex = -1;
CDemoInstance* FakeGetDemo(int32_t index) {
  lastIndex = index;
  // The fake instance is 0x1000 plus the index. It is never dereferenced, and FakeSend recovers
  // the index by subtracting.
  return reinterpret_cast<CDemoInstance*>(intptr_t(0x1000 + index));
}
intptr_t FakeSend(CDemoInstance* instance, int32_t message, intptr_t, intptr_t) {
  sent.push_back({int32_t(reinterpret_cast<intptr_t>(instance) - 0x1000), message});
  return 0;
}

TEST(BuiltinButton, ClickNotifiesItsTargetOnly) {
  CallBackTable table{};
  table.GetDemo = FakeGetDemo;
  table.SendDemoMessage = FakeSend;
  // The table is installed on the kind before create. It is removed with 0 at the end so no later
  // test reaches this local table.
  Send(ButtonInfo, nullptr, DemoMsgSetCallBack, reinterpret_cast<intptr_t>(&table));
  void* button = reinterpret_cast<void*>(Send(ButtonInfo, nullptr, DemoMsgCreate));
  sent.clear();
  Send(ButtonInfo, button, WM_LBUTTONDOWN);
  EXPECT_TRUE(sent.empty()) << "a button without a target sends nothing";
  // After this the click sends the given message to the instance GetDemo returns for index 2.
  Send(ButtonInfo, button, DemoMsgSetNotify, 0x20000123, 2);
  Send(ButtonInfo, button, WM_LBUTTONDOWN);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].index, 2);
  EXPECT_EQ(sent[0].message, 0x20000123);
  // A kind sizes the button to its picture through its own instance.
  Send(ButtonInfo, button, DemoMsgInserted, 5);
  sent.clear();
  Send(ButtonInfo, button, DemoMsgSetButtonKind, 7);
  EXPECT_TRUE(sent.empty()) << "kinds other than 0 and 1 are ignored";
  Send(ButtonInfo, button, DemoMsgSetButtonKind, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].index, 5);
  EXPECT_EQ(sent[0].message, WM_SIZE);
  // Hidden, it takes no clicks.
  Send(ButtonInfo, button, DemoMsgShow, 0);
  sent.clear();
  Send(ButtonInfo, button, WM_LBUTTONDOWN);
  EXPECT_TRUE(sent.empty());
  Send(ButtonInfo, button, DemoMsgDestroy);
  Send(ButtonInfo, nullptr, DemoMsgSetCallBack, 0);
}

TEST(BuiltinWidgets, Names) {
  struct Case {
    const DemoInfo* info;
    const char* name;
  };
  for (const Case& c : {Case{&TitlePanelInfo, "TOLVTITLE"}, Case{&TitleStripInfo, "TOLVTITLE"},
                        Case{&ScrollBarInfo, "SCROLLBAR"}, Case{&ButtonInfo, "BUTTON"}}) {
    char name[17] = {};
    // The length given is 16, one less than the zero-filled buffer, so the last byte stays a
    // terminator. The call answers 1 when it names the kind.
    EXPECT_EQ(Send(*c.info, nullptr, DemoMsgGetName, reinterpret_cast<intptr_t>(name), 16), 1);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(c.info->size, DemoInfoSize);
  }
}

}  // namespace
