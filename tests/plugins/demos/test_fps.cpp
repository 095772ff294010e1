// The frame-rate meter: its usage line from the manager's frame counters and
// the render time, the once-a-second update, the compact form, and frames
// of every size.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "DemoPluginTest.h"
#include "support/HostTextRecorder.h"

namespace {

struct MeterBench : demos::Bench {
  using Bench::Bench;
  int32_t Place(int32_t x, int32_t y) {
    h.Frame();  // the counters start from a frame before the meter's first
    const int32_t slot = Load("fps");
    EXPECT_GE(slot, 0);
    return Put(slot, x, y);
  }
  std::string UsageLine(int32_t percent, int32_t elapsed) {
    char text[64];
    std::snprintf(text, sizeof text, "USE%3d%%/%3dFPS(%03dMSEC)", percent, h.manager.Stats().framesPerSecond,
                  elapsed);
    return text;
  }
};

bool IsDateLine(const std::string& text) {
  static const std::regex form("[A-Z]{3} [A-Z]{3} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
  return std::regex_match(text, form);
}

TEST(FrameMeter, UsageLineEveryFrameAndTheUpdateOnceASecond) {
  tolvtest::HostTextRecorder texts;
  MeterBench b;
  b.Place(10, 20);
  // Frames of 33 ms: the 31st brings the count to 1023 and updates.
  for (int32_t frame = 1; frame <= 31; ++frame) {
    if (frame == 31) b.h.player.renderTime = 341;
    texts.Clear();
    b.h.Frame(33);
    ASSERT_EQ(texts.calls.size(), 2u) << frame;
    const int32_t percent = frame < 31 ? 0 : 341 * 100 / 1023;
    EXPECT_EQ(texts.calls[0].text, b.UsageLine(percent, 33)) << frame;
    EXPECT_EQ(texts.calls[0].x, 10);
    EXPECT_EQ(texts.calls[0].y, 26);
    EXPECT_EQ(texts.calls[1].y, 20);
    if (frame < 31) {
      EXPECT_EQ(texts.calls[1].text, "") << frame;
    } else {
      EXPECT_TRUE(IsDateLine(texts.calls[1].text)) << texts.calls[1].text;
    }
  }
  // 23 ms were left over: the next update comes 30 frames later (23 + 990).
  b.h.player.renderTime = 341 + 250;
  for (int32_t frame = 1; frame <= 30; ++frame) {
    texts.Clear();
    b.h.Frame(33);
    EXPECT_EQ(texts.calls[0].text, b.UsageLine(frame < 30 ? 33 : 250 * 100 / 1013, 33)) << frame;
  }
}

TEST(FrameMeter, QuarterSecondOfRenderingInOneSecondIsTwentyFivePercent) {
  tolvtest::HostTextRecorder texts;
  MeterBench b;
  b.Place(0, 0);
  b.h.player.renderTime = 250;
  for (int32_t frame = 1; frame <= 25; ++frame) {
    texts.Clear();
    b.h.Frame(40);
  }
  EXPECT_EQ(texts.calls[0].text, b.UsageLine(25, 40));
}

TEST(FrameMeter, DeactivationIsRefusedAndOnlyHidesTheDate) {
  tolvtest::HostTextRecorder texts;
  MeterBench b;
  const int32_t index = b.Place(0, 100);
  b.h.Frame(1000);
  // The meter refuses (answers 1), so the manager keeps it active.
  b.Send(index, DemoMsgActivate, 0);
  texts.Clear();
  b.h.player.renderTime = 900;
  for (int i = 0; i < 40; ++i) b.h.Frame(40);  // compact: nothing is counted
  ASSERT_EQ(texts.calls.size(), 40u);
  EXPECT_EQ(texts.calls.back().text, b.UsageLine(0, 40));

  // The answers and the way back, on the class's own procedure.
  const DemoMessageProc proc = demos::ClassProc("fps");
  ASSERT_NE(proc, nullptr);
  void* meter = reinterpret_cast<void*>(proc(nullptr, DemoMsgCreate, 0, 0));
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(proc(meter, DemoMsgActivate, 0, 0), 1);
  EXPECT_EQ(proc(meter, DemoMsgActivate, 1, 0), 1);
  EXPECT_EQ(b.Send(index, DemoMsgActivate, 0), 0);
  texts.Clear();
  DemoSurface surface{0, ::Frame.pixels, ::Frame.Rows()};
  proc(meter, DemoMsgDraw, reinterpret_cast<intptr_t>(&surface), 0);
  EXPECT_EQ(texts.calls.size(), 2u);  // not compact: usage and date
  proc(meter, DemoMsgDestroy, 0, 0);
}

TEST(FrameMeter, TextOnlyWhereItFitsOnEveryFrame) {
  struct Case {
    int32_t width, height, x, y;
    bool usage, date;
  } cases[] = {{640, 480, 0, 0, true, true},     {640, 480, 500, 470, false, false},
               {640, 480, 490, 468, true, true}, {320, 200, 180, 0, true, false},
               {320, 200, 0, 195, false, false}, {320, 200, 65535, 65535, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    tolvtest::HostTextRecorder texts;
    MeterBench b(c.width, c.height);
    const int32_t index = b.Place(0, 0);
    b.h.Frame(1000);  // an update: the date line is 25 characters
    b.FillGuards();
    b.Move(index, c.x, c.y);
    texts.Clear();
    b.h.Frame(40);
    EXPECT_EQ(texts.Starting("USE").size(), c.usage ? 1u : 0u);
    EXPECT_EQ(texts.calls.size() - texts.Starting("USE").size(), c.date ? 1u : 0u);
    EXPECT_EQ(b.DamagedGuards(), 0u);
  }
}

}  // namespace
