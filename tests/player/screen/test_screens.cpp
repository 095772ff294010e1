// The window and full screens: sizes, modes and row tables, the buffer
// that every row-table entry stays inside, the palette rules of each, the
// present sequence, and the fill primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/screen/MemoryScreenOutput.h"
#include "player/screen/CFullScreen.h"
#include "player/screen/CWindowScreen.h"
#include "player/screen/FrameHook.h"
#include "player/screen/FramePrimitives.h"
#include "support/BitmapFixtures.h"

namespace {

// A frame hook that fills every frame with a pattern and records the
// address it was given.
struct PatternHook : IFrameHook {
  uint8_t* pixels = nullptr;
  int calls = 0;
  void OnFrame(uint8_t* p) override {
    pixels = p;
    ++calls;
    for (int32_t y = 0; y < Frame.displayHeight; ++y) {
      for (int32_t x = 0; x < Frame.displayWidth; ++x) p[Frame.Rows()[y] + x] = uint8_t(x + 3 * y + 1);
    }
  }
};

TEST(FullScreen, ChoosesTheModeTheRequestedSizeFallsInto) {
  const struct {
    int32_t w, h, modeW, modeH;
  } cases[] = {{640, 480, 640, 480},  {641, 480, 800, 600}, {640, 481, 800, 600},  {800, 600, 800, 600},
               {801, 600, 1024, 768}, {320, 240, 320, 240}, {320, 241, 640, 480},  {320, 200, 320, 200},
               {320, 201, 320, 240},  {1, 1, 320, 200},     {1024, 768, 1024, 768}};
  for (const auto& c : cases) {
    int32_t w = 0, h = 0;
    CFullScreen::ChooseMode(c.w, c.h, &w, &h);
    EXPECT_EQ(w, c.modeW) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.modeH) << c.w << " x " << c.h;
    MemoryScreenOutput output;
    CFullScreen screen(output);
    ASSERT_EQ(screen.Open(c.w, c.h, 8), 1) << c.w << " x " << c.h;
    EXPECT_EQ(output.Width(), c.modeW);
    EXPECT_EQ(output.Height(), c.modeH);
    EXPECT_EQ(Frame.pitch, c.modeW);
    EXPECT_EQ(Frame.lines, c.modeH);
    EXPECT_EQ(Frame.displayWidth, c.w);
    EXPECT_EQ(screen.Close(), 1);
  }
}

TEST(FullScreen, CentresANarrowerFrameInItsRows) {
  MemoryScreenOutput output;
  CFullScreen screen(output);
  ASSERT_EQ(screen.Open(640, 480, 8), 1);  // the 640 x 480 mode: no offset
  ASSERT_EQ(screen.Close(), 1);
  ASSERT_EQ(screen.Open(641, 480, 8), 1);
  ASSERT_EQ(screen.Close(), 1);
  ASSERT_EQ(screen.Open(640, 600, 8), 1);  // 800 x 600
  PatternHook hook;
  screen.SetFrameHook(&hook);
  screen.Present();
  EXPECT_EQ(hook.pixels - screen.Surface(), 80);
  // The output shows the whole mode: the frame starts 80 bytes into row 0.
  ASSERT_EQ(output.Picture().size(), size_t(800 * 600));
  EXPECT_EQ(output.Picture()[79], 0);
  EXPECT_EQ(output.Picture()[80], 1);
  EXPECT_EQ(output.Picture()[800 + 80], 4);
}

TEST(Screens, RowTablesRunTheWayTheirBuffersDo) {
  MemoryScreenOutput windowOutput, fullOutput;
  CWindowScreen window(windowOutput);
  ASSERT_EQ(window.Open(640, 480, 8), 1);
  EXPECT_EQ(window.Pitch(), 640);
  EXPECT_EQ(window.Row(1), -640);
  EXPECT_EQ(window.Row(-1), 640);
  EXPECT_EQ(window.Row(0), 0);
  EXPECT_EQ(Frame.Rows()[1], -640);
  EXPECT_EQ(Frame.Rows()[-1], 640);
  window.Close();
  CFullScreen full(fullOutput);
  ASSERT_EQ(full.Open(640, 480, 8), 1);
  EXPECT_EQ(full.Row(1), 640);
  EXPECT_EQ(full.Row(-1), -640);
  EXPECT_EQ(Frame.Rows()[1], 640);
  EXPECT_EQ(Frame.Rows()[1023], 1023 * 640);
  full.Close();
}

// Every address the row table names, columns 0 ... pitch - 1, lies in the
// buffer: under AddressSanitizer these writes would be reported otherwise.
TEST(Screens, EveryRowTheTableNamesLiesInTheBuffer) {
  const struct {
    bool full;
    int32_t w, h;
  } cases[] = {{false, 640, 480}, {false, 1, 1},    {false, 2048, 1024}, {true, 640, 480},
               {true, 1, 1},      {true, 641, 601}, {true, 1024, 768},   {true, 321, 200}};
  for (const auto& c : cases) {
    MemoryScreenOutput output;
    CWindowScreen window(output);
    CFullScreen full(output);
    CScreen& screen = c.full ? static_cast<CScreen&>(full) : window;
    ASSERT_EQ(screen.Open(c.w, c.h, 8), 1) << c.w << " x " << c.h;
    PatternHook hook;
    screen.SetFrameHook(&hook);
    screen.Present();
    const uint8_t* begin = Frame.bufferBegin;
    const uint8_t* end = Frame.bufferEnd;
    const uint8_t* lowest = end;
    const uint8_t* highest = begin;
    for (int32_t y = FrameRowFirst; y <= FrameRowLast; ++y) {
      uint8_t* row = hook.pixels + Frame.Rows()[y];
      ASSERT_GE(row, begin) << "row " << y;
      ASSERT_LE(row + Frame.pitch, end) << "row " << y;
      std::memset(row, 0x5A, size_t(Frame.pitch));
      lowest = std::min<const uint8_t*>(lowest, row);
      highest = std::max<const uint8_t*>(highest, row + Frame.pitch);
    }
    // A guard row before the first; the window screen has one after the
    // last, the full screen's frame offset reaches into it.
    const ptrdiff_t offset = c.full ? hook.pixels - full.Surface() : 0;
    EXPECT_EQ(lowest - begin, Frame.pitch + offset);
    EXPECT_EQ(end - highest, Frame.pitch - offset);
  }
}

TEST(Screens, RefuseSizesTheRowTableCannotHold) {
  const struct {
    int32_t w, h;
    int32_t window, full;
  } cases[] = {{0, 480, 0, 0},     {640, 0, 0, 0},     {-1, 10, 0, 0},    {2049, 100, 0, 0},
               {2048, 1025, 0, 0}, {2048, 1024, 1, 0}, {1025, 768, 1, 0}, {1024, 769, 1, 0},
               {1280, 1024, 1, 0}, {1024, 768, 1, 1}};
  for (const auto& c : cases) {
    MemoryScreenOutput o1, o2;
    CWindowScreen window(o1);
    CFullScreen full(o2);
    EXPECT_EQ(window.Open(c.w, c.h, 8), c.window) << c.w << " x " << c.h;
    // What the window code asks before it closes the current screen.
    EXPECT_EQ(window.CanShow(c.w, c.h, 8), c.window == 1) << c.w << " x " << c.h;
    EXPECT_EQ(full.CanShow(c.w, c.h, 8), c.full == 1) << c.w << " x " << c.h;
    EXPECT_EQ(full.Open(c.w, c.h, 8), c.full) << c.w << " x " << c.h;
    EXPECT_EQ(full.IsOpen(), c.full);
  }
  MemoryScreenOutput o;
  CWindowScreen window(o);
  EXPECT_FALSE(window.CanShow(640, 480, 16));
  EXPECT_EQ(window.Open(640, 480, 16), 0);  // 8-bit frames only
  CFullScreen full(o);
  EXPECT_FALSE(full.CanShow(640, 480, 16));
}

TEST(WindowScreen, OpeningAgainReplacesTheFirstBuffer) {
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  ASSERT_EQ(screen.Open(320, 200, 8), 1);
  ASSERT_EQ(screen.Open(640, 480, 8), 1);  // LeakSanitizer: the first buffer is gone
  EXPECT_EQ(screen.BufferSize(), size_t(2050) * 640);
  EXPECT_EQ(Frame.bufferBegin, screen.Buffer());
  EXPECT_EQ(output.Width(), 640);
  EXPECT_EQ(screen.Close(), 1);
  EXPECT_EQ(screen.Close(), 1);  // answers 1 always
  EXPECT_EQ(Frame.bufferBegin, nullptr);
}

TEST(WindowScreen, TellsTheWindowItsSizeAtEveryOpen) {
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  std::vector<std::pair<int32_t, int32_t>> told;
  screen.SetSizeNotify(
      [](void* c, int32_t type, int32_t size) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(c)->push_back({type, size});
      },
      &told);
  screen.Open(640, 480, 8);
  screen.Open(320, 200, 8);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], std::make_pair(0, 640 | 480 << 16));
  EXPECT_EQ(told[1], std::make_pair(0, 320 | 200 << 16));
}

TEST(WindowScreen, PresentClearsDrawsAndShowsTheFrame) {
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  screen.Present();  // closed: nothing
  ASSERT_EQ(screen.Open(16, 8, 8), 1);
  screen.Present();  // no frame hook yet: nothing
  EXPECT_EQ(output.ShowCount(), 0);
  uint8_t* rowZero = screen.FramePixels();
  // Rows beyond the frame keep what was written there; the frame is cleared.
  rowZero[Frame.Rows()[-1]] = 7;
  rowZero[Frame.Rows()[8]] = 9;
  rowZero[Frame.Rows()[3] + 5] = 11;
  struct Drawer : IFrameHook {
    uint8_t seen = 0xFF;
    void OnFrame(uint8_t* p) override {
      seen = p[Frame.Rows()[3] + 5];
      p[Frame.Rows()[7] + 15] = 42;
    }
  } hook;
  screen.SetFrameHook(&hook);
  screen.Present();
  EXPECT_EQ(hook.seen, 0);
  EXPECT_EQ(rowZero[Frame.Rows()[-1]], 7);
  EXPECT_EQ(rowZero[Frame.Rows()[8]], 9);
  ASSERT_EQ(output.ShowCount(), 1);
  EXPECT_EQ(output.Picture()[7 * 16 + 15], 42);
  EXPECT_EQ(Frame.pixels, rowZero);
}

TEST(WindowScreen, AppliesAGivenPaletteAndAChangedGlobalOne) {
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  uint8_t mine[1024] = {};
  screen.SetPalette(mine);  // closed: ignored
  EXPECT_TRUE(output.Palette().empty());
  ASSERT_EQ(screen.Open(8, 8, 8), 1);
  struct : IFrameHook {
    void OnFrame(uint8_t*) override {}
  } hook;
  screen.SetFrameHook(&hook);
  mine[4 * 3] = 200;
  screen.SetPalette(mine);
  ASSERT_EQ(output.Palette().size(), 1024u);
  screen.Present();
  EXPECT_EQ(output.Palette()[12], 200);
  Frame.palette[4 * 5 + 2] = 77;
  Frame.paletteChanged = 1;
  screen.Present();
  EXPECT_EQ(Frame.paletteChanged, 0);
  EXPECT_EQ(output.Palette()[4 * 5 + 2], 77);
}

// Given the shared palette, the window screen shows it as it is at each
// present: start-up code and plug-ins write into it in place, also while
// another screen is current (the window screen closed and opened again).
TEST(WindowScreen, ShowsTheSharedPaletteAsItIsAtEveryPresent) {
  struct : IFrameHook {
    void OnFrame(uint8_t*) override {}
  } hook;
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  screen.SetFrameHook(&hook);
  ASSERT_EQ(screen.Open(8, 8, 8), 1);
  Frame.palette[4 * 9 + 1] = 10;
  screen.SetPalette(Frame.palette);
  screen.Present();
  ASSERT_EQ(output.Palette().size(), 1024u);
  EXPECT_EQ(output.Palette()[4 * 9 + 1], 10);
  Frame.palette[4 * 9 + 1] = 11;
  screen.Present();
  EXPECT_EQ(output.Palette()[4 * 9 + 1], 11);
  ASSERT_EQ(screen.Close(), 1);
  Frame.palette[4 * 9 + 1] = 12;
  ASSERT_EQ(screen.Open(8, 8, 8), 1);
  screen.Present();
  EXPECT_EQ(output.Palette()[4 * 9 + 1], 12);
  // Another palette given: the shared one is no longer followed.
  uint8_t mine[1024] = {};
  screen.SetPalette(mine);
  Frame.palette[4 * 9 + 1] = 13;
  screen.Present();
  EXPECT_EQ(output.Palette()[4 * 9 + 1], 0);
  EXPECT_EQ(screen.Close(), 1);
}

// A palette handed to a screen may be a plug-in's own, gone before the
// next frame: both screens show the entries as they were when given.
TEST(Screens, APaletteIsCopiedWhenGivenNotReadAtThePresent) {
  struct : IFrameHook {
    void OnFrame(uint8_t*) override {}
  } hook;
  MemoryScreenOutput windowOutput, fullOutput;
  CWindowScreen window(windowOutput);
  CFullScreen full(fullOutput);
  window.SetFrameHook(&hook);
  full.SetFrameHook(&hook);
  const struct {
    const char* name;
    CScreen* screen;
    MemoryScreenOutput* output;
  } cases[] = {{"window", &window, &windowOutput}, {"full", &full, &fullOutput}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.screen->Open(320, 200, 8), 1) << c.name;
    c.screen->Present();
    auto* given = new uint8_t[1024];
    for (int i = 0; i < 1024; ++i) given[i] = uint8_t(i * 7 + 3);
    c.screen->SetPalette(given);
    std::memset(given, 0xEE, 1024);
    delete[] given;
    c.screen->Present();
    c.screen->Present();
    ASSERT_EQ(c.output->Palette().size(), 1024u) << c.name;
    for (int i = 0; i < 1024; ++i)
      ASSERT_EQ(c.output->Palette()[size_t(i)], uint8_t(i * 7 + 3)) << c.name << " " << i;
    EXPECT_EQ(c.screen->Close(), 1) << c.name;
  }
}

TEST(FullScreen, PaletteWaitsForThePresentAndNullReleasesIt) {
  MemoryScreenOutput output;
  CFullScreen screen(output);
  ASSERT_EQ(screen.Open(640, 480, 8), 1);
  EXPECT_TRUE(screen.PalettePending());  // the global palette, from Open
  struct : IFrameHook {
    void OnFrame(uint8_t*) override {}
  } hook;
  screen.SetFrameHook(&hook);
  screen.Present();
  EXPECT_FALSE(screen.PalettePending());
  EXPECT_EQ(output.Palette().size(), 1024u);
  uint8_t other[1024];
  std::memset(other, 9, sizeof other);
  screen.SetPalette(other);
  EXPECT_EQ(output.Palette()[0], Frame.palette[0]);  // not before the present
  screen.SetPalette(nullptr);
  EXPECT_FALSE(screen.PalettePending());
  screen.Present();
  EXPECT_NE(output.Palette()[0], 9);       // none was applied
  EXPECT_EQ(screen.Open(640, 480, 8), 0);  // already open
  EXPECT_EQ(screen.Close(), 1);
  EXPECT_EQ(screen.Close(), 0);  // not open
}

// An output that cannot open: the full screen counts as open until closed.
struct FailingOutput : IScreenOutput {
  bool Open(int32_t, int32_t) override { return false; }
  void SetPalette(const uint8_t*) override {}
  void Show(const uint8_t*, const int32_t*) override { ADD_FAILURE() << "shown"; }
  void Close() override {}
};

TEST(Screens, AnOutputThatCannotOpenFailsTheOpen) {
  FailingOutput failing;
  CFullScreen full(failing);
  EXPECT_EQ(full.Open(640, 480, 8), 0);
  EXPECT_EQ(full.IsOpen(), 1);
  full.Present();
  EXPECT_EQ(full.Close(), 1);
  CWindowScreen window(failing);
  EXPECT_EQ(window.Open(640, 480, 8), 0);
  EXPECT_EQ(window.IsOpen(), 0);
  EXPECT_EQ(Frame.bufferBegin, nullptr);
}

TEST(FramePrimitives, PanelOfTwoByTwoIsItsFourEdgePixels) {
  tolvtest::MemoryScreen frame(16, 16);
  ASSERT_TRUE(frame.Opened());
  DrawPanel(3, 4, 2, 2, 9, 1, 2, 3);
  EXPECT_EQ(frame.At(3, 4), 1);  // light
  EXPECT_EQ(frame.At(4, 4), 3);  // corner
  EXPECT_EQ(frame.At(4, 5), 2);  // dark
  EXPECT_EQ(frame.At(3, 5), 3);  // corner
  EXPECT_EQ(frame.Inked(), 4);
  frame.Clear();
  DrawPanel(0, 0, 4, 5, 9, 1, 2, 3);
  const char* expected[] = {"1113", "1992", "1992", "1992", "3222"};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(frame.At(x, y), expected[y][x] - '0') << x << "," << y;
  }
  EXPECT_EQ(frame.Inked(), 20);
}

TEST(FramePrimitives, NothingForLengthsOfZeroOrLessOrOutsideTheBuffer) {
  tolvtest::MemoryScreen frame(16, 16);
  FillRow(2, 2, 0, 5);
  FillRow(2, 2, -3, 5);
  FillColumn(2, 2, 0, 5);
  FillColumn(2, 2, -1, 5);
  FillRect(2, 2, 0, 4, 5);
  FillRect(2, 2, 4, -4, 5);
  DrawFrame3D(2, 2, 1, 1, 5, 5, 5);  // a single pixel: the corner
  EXPECT_EQ(frame.Inked(), 1);
  EXPECT_EQ(frame.At(2, 2), 5);
  frame.Clear();
  FillRow(0, 2000, 4, 5);  // past the row table
  FillRow(0, -1025, 4, 5);
  FillRow(-100000, 3, 10, 5);  // before the buffer
  FillRow(10, 3, 1 << 30, 5);  // past it
  FillColumn(3, 0, 5000, 5);   // runs past the last row of the buffer
  FillRect(INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX, 5);
  FillRect(0, -2000000000, 16, 2000000000, 5);  // only the rows above the frame that the table names
  EXPECT_EQ(frame.Inked(), 0 + 0);
  FillRow(14, 15, 2, 6);
  FillColumn(0, 14, 2, 6);
  EXPECT_EQ(frame.At(15, 15), 6);
  EXPECT_EQ(frame.At(0, 15), 6);
}

}  // namespace
