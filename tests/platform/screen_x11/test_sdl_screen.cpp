// The SDL window and full-screen outputs under a private Xvfb server
// (1280 x 960, 24 bits, SDL's software renderer): a 256-colour frame read
// back from the server equals the memory screen's picture through the
// palette, 1:1 in the window (also after a changed row, a new palette and
// an exposure) and twice the size in full screen, drawn on the window's own
// surface (no renderer, so nothing stays once it closes), and closing the
// full screen gives the window back. A picture larger than the desktop is
// scaled down through a renderer, which goes with the screen. The pointer
// as the window's motion events give it comes back through the full
// screen's scale and centring to the frame's pixel shown under it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/MemoryScreenOutput.h"
#include "platform/screen/SdlScreenOutput.h"
#include "player/screen/CFullScreen.h"
#include "player/screen/CWindowScreen.h"
#include "player/screen/FrameHook.h"
#include "support/PrivateServer.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int ScreenW = 1280, ScreenH = 960;

// Starts Xvfb on a display number it picks itself (-displayfd), so tests
// running side by side never race for one.
class XvfbServer : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string screen = std::to_string(ScreenW) + "x" + std::to_string(ScreenH) + "x24";
    server = std::make_unique<tolvtest::PrivateServer>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                 "-noreset"},
        3, 60);
    if (!server->Up()) return;
    display = ":" + server->Line();
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    ready = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  void TearDown() override {
    if (ready) SDL_Quit();
    server.reset();
  }
  std::unique_ptr<tolvtest::PrivateServer> server;
  std::string display;
  bool ready = false;
};

XvfbServer* Server = nullptr;

// A 256-colour pattern: 16 x 16 blocks of every index, with a one-pixel
// checker on top so that any shift or blur shows.
struct PatternHook : IFrameHook {
  void OnFrame(uint8_t* p) override {
    for (int32_t y = 0; y < Frame.displayHeight; ++y) {
      for (int32_t x = 0; x < Frame.displayWidth; ++x) {
        p[Frame.Rows()[y] + x] = uint8_t((x * 16 / Frame.displayWidth) + 16 * (y * 16 / Frame.displayHeight) +
                                         ((x ^ y) & 1) * 128);
      }
    }
  }
};

void TestPalette(uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    palette[i * 4 + 2] = uint8_t(i);              // red
    palette[i * 4 + 1] = uint8_t(255 - i);        // green
    palette[i * 4 + 0] = uint8_t((i * 7) & 255);  // blue
    palette[i * 4 + 3] = 0;
  }
}

class SdlScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Server || !Server->ready) GTEST_SKIP() << "Xvfb is not available";
    // An X error fails the test instead of ending the program.
    XSetErrorHandler([](Display*, XErrorEvent* e) {
      ADD_FAILURE() << "X error " << int(e->error_code) << " of request " << int(e->request_code);
      return 0;
    });
    x = XOpenDisplay(Server->display.c_str());
    ASSERT_NE(x, nullptr);
    window = SDL_CreateWindow("tolv screen test", 0, 0, 640, 480, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_NE(XWindowOf(), 0u);
    TestPalette(Frame.palette);
  }
  void TearDown() override {
    if (window) SDL_DestroyWindow(window);
    if (x) XCloseDisplay(x);
  }
  // The window's X window: SDL makes a new one when a renderer comes, so it
  // is asked for each time; the window exists on the server once SDL's
  // requests went out.
  ::Window XWindowOf() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return 0;
    XSync(info.info.x11.display, False);
    return info.info.x11.window;
  }
  // Pumps SDL's events until the X window has that size (or 3 s passed).
  bool WaitForSize(int w, int h) {
    for (int i = 0; i < 300; ++i) {
      SDL_PumpEvents();
      XWindowAttributes a;
      if (XGetWindowAttributes(x, XWindowOf(), &a) && a.width == w && a.height == h) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The memory screen's picture of the pattern on the same kind of screen.
  template <typename Screen>
  std::vector<uint8_t> MemoryPicture(int32_t w, int32_t h, int32_t* pw, int32_t* ph) {
    MemoryScreenOutput output;
    Screen screen(output);
    screen.SetFrameHook(drawing);
    EXPECT_EQ(screen.Open(w, h, 8), 1);
    screen.Present();
    *pw = output.Width(), *ph = output.Height();
    std::vector<uint8_t> picture = output.Picture();
    screen.Close();
    return picture;
  }
  // Counts the pixels of the root window's area (left, top, w, h) that
  // differ from the picture shown `scale` times, through the palette.
  int Differences(int left, int top, int w, int h, const std::vector<uint8_t>& picture, int pw, int scale) {
    XImage* image =
        XGetImage(x, DefaultRootWindow(x), left, top, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return -1;
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int xx = 0; xx < w; ++xx) {
        const unsigned long p = XGetPixel(image, xx, y);
        const uint8_t v = picture[size_t(y / scale) * size_t(pw) + size_t(xx / scale)];
        const unsigned long expected = uint32_t(Frame.palette[v * 4 + 2]) << 16 |
                                       uint32_t(Frame.palette[v * 4 + 1]) << 8 | Frame.palette[v * 4 + 0];
        wrong += (p & 0xFFFFFF) != expected;
      }
    }
    XDestroyImage(image);
    return wrong;
  }
  // Opens the window screen at 640 x 480 with the frame's palette and
  // presents until the window shows the picture.
  void OpenShowing(CWindowScreen& screen, const std::vector<uint8_t>& picture, int32_t pw) {
    ASSERT_EQ(screen.Open(640, 480, 8), 1);
    screen.SetPalette(Frame.palette);
    ASSERT_TRUE(WaitForSize(640, 480));
    PresentFrames(screen, 3);
    ASSERT_EQ(Differences(0, 0, 640, 480, picture, pw, 1), 0);
  }
  // Moves the pointer to (wx, wy) of the window and answers where SDL's
  // motion events put it ({INT_MIN, INT_MIN} when none came in 3 s).
  SDL_Point MovePointer(int wx, int wy) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    XWarpPointer(x, 0, XWindowOf(), 0, 0, 0, 0, wx, wy);
    XSync(x, False);
    SDL_Point at{INT_MIN, INT_MIN};
    for (int i = 0; i < 300 && at.x == INT_MIN; ++i) {
      SDL_PumpEvents();
      while (SDL_PollEvent(&e))
        if (e.type == SDL_MOUSEMOTION) at = {e.motion.x, e.motion.y};
      if (at.x == INT_MIN) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return at;
  }
  void PresentFrames(CScreen& screen, int n) {
    screen.SetFrameHook(drawing);
    for (int i = 0; i < n; ++i) {
      SDL_PumpEvents();
      screen.Present();
    }
  }

  Display* x = nullptr;
  SDL_Window* window = nullptr;
  PatternHook hook;
  // What the screens' frames draw.
  IFrameHook* drawing = &hook;
};

TEST_F(SdlScreens, WindowShowsTheFrameOneToOne) {
  int32_t pw, ph;
  const auto picture = MemoryPicture<CWindowScreen>(640, 480, &pw, &ph);
  ASSERT_EQ(pw, 640);
  SdlScreenOutput output(window);
  CWindowScreen screen(output);
  ASSERT_NO_FATAL_FAILURE(OpenShowing(screen, picture, pw));
  // A changed palette entry, set again, shows at the next present (the
  // screen keeps its own copy, so the edit alone does not).
  Frame.palette[0 * 4 + 2] = 0x12;
  screen.SetPalette(Frame.palette);
  PresentFrames(screen, 1);
  XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, 1, 1, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ((XGetPixel(image, 0, 0) >> 16) & 0xFF, 0x12u);
  XDestroyImage(image);
  EXPECT_EQ(screen.Close(), 1);
}

// The window sends the server only the rows that changed, so each kind of
// change must still show whole: one row, a new palette, and the part of
// the window another window covered for a while.
TEST_F(SdlScreens, WindowShowsAChangedRowANewPaletteAndWhatWasCovered) {
  struct OneRowHook : PatternHook {
    int32_t row = -1;
    void OnFrame(uint8_t* p) override {
      PatternHook::OnFrame(p);
      if (row >= 0) std::memset(p + Frame.Rows()[row], 7, size_t(Frame.displayWidth));
    }
  } changing;
  drawing = &changing;
  int32_t pw, ph;
  const auto picture = MemoryPicture<CWindowScreen>(640, 480, &pw, &ph);
  ASSERT_EQ(pw, 640);
  SdlScreenOutput output(window);
  CWindowScreen screen(output);
  ASSERT_NO_FATAL_FAILURE(OpenShowing(screen, picture, pw));

  auto oneRow = picture;
  std::fill_n(oneRow.begin() + 100 * 640, 640, uint8_t(7));
  changing.row = 100;
  PresentFrames(screen, 1);
  EXPECT_EQ(Differences(0, 0, 640, 480, oneRow, pw, 1), 0);
  changing.row = -1;
  PresentFrames(screen, 1);
  EXPECT_EQ(Differences(0, 0, 640, 480, picture, pw, 1), 0);

  // Every entry changed: every row shows the new colours.
  for (int i = 0; i < 256 * 4; i += 4) std::swap(Frame.palette[i], Frame.palette[i + 2]);
  screen.SetPalette(Frame.palette);
  PresentFrames(screen, 1);
  EXPECT_EQ(Differences(0, 0, 640, 480, picture, pw, 1), 0);

  // A white window over the left half, then gone: the server shows what
  // it left behind until the window is drawn again.
  XSetWindowAttributes over{};
  over.override_redirect = True;
  over.background_pixel = WhitePixel(x, DefaultScreen(x));
  const ::Window cover = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 320, 480, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &over);
  XMapRaised(x, cover);
  XSync(x, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XDestroyWindow(x, cover);
  XSync(x, False);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PresentFrames(screen, 1);
  }
  EXPECT_EQ(Differences(0, 0, 640, 480, picture, pw, 1), 0);
  EXPECT_EQ(screen.Close(), 1);
}

TEST_F(SdlScreens, FullScreenScalesTheModeToTheDesktopAndCloseGivesTheWindowBack) {
  int32_t pw, ph;
  const auto picture = MemoryPicture<CFullScreen>(640, 480, &pw, &ph);
  ASSERT_EQ(pw, 640);
  ASSERT_EQ(ph, 480);
  SdlFullScreenOutput output(window);
  CFullScreen screen(output);
  ASSERT_EQ(screen.Open(640, 480, 8), 1) << SDL_GetError();
  ASSERT_TRUE(WaitForSize(ScreenW, ScreenH));
  PresentFrames(screen, 3);
  EXPECT_EQ(Differences(0, 0, ScreenW, ScreenH, picture, pw, 2), 0);
  EXPECT_EQ(output.Renderer(), nullptr);
  EXPECT_EQ(SDL_GetRenderer(window), nullptr);
  EXPECT_EQ(screen.Close(), 1);
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_TRUE(WaitForSize(640, 480));
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // The window screen draws on the same window again.
  SdlScreenOutput windowed(window);
  CWindowScreen again(windowed);
  ASSERT_EQ(again.Open(640, 480, 8), 1);
  again.SetPalette(Frame.palette);
  const auto windowPicture = MemoryPicture<CWindowScreen>(640, 480, &pw, &ph);
  PresentFrames(again, 3);
  EXPECT_EQ(Differences(0, 0, 640, 480, windowPicture, pw, 1), 0);
}

TEST_F(SdlScreens, SmallerModesScaleByWholeMultiples) {
  // 320 x 240 on 1280 x 960: four times.
  int32_t pw, ph;
  const auto picture = MemoryPicture<CFullScreen>(320, 240, &pw, &ph);
  SdlFullScreenOutput output(window);
  CFullScreen screen(output);
  ASSERT_EQ(screen.Open(320, 240, 8), 1);
  ASSERT_TRUE(WaitForSize(ScreenW, ScreenH));
  PresentFrames(screen, 3);
  EXPECT_EQ(Differences(0, 0, ScreenW, ScreenH, picture, pw, 4), 0);
}

TEST_F(SdlScreens, APictureLargerThanTheDesktopIsScaledDownAndItsRendererGoesWithIt) {
  SdlFullScreenOutput output(window);
  ASSERT_TRUE(output.Open(ScreenW + 320, ScreenH + 240)) << SDL_GetError();
  ASSERT_NE(output.Renderer(), nullptr);
  output.Close();
  EXPECT_EQ(SDL_GetRenderer(window), nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(SdlScreens, FullScreenPointerPositionsComeBackToTheFramePixelShownThere) {
  // 600 x 400 in the 640 x 480 mode, 20 columns in, twice the size from
  // the desktop's corner; 320 x 200 four times, 80 rows down.
  struct Case {
    int32_t width, height;
    int wx, wy;      // on the window
    int32_t fx, fy;  // in the frame
  };
  const Case cases[] = {
      {600, 400, 41, 1, 0, 0},         {600, 400, 39, 0, -1, 0},   {600, 400, 1239, 799, 599, 399},
      {600, 400, 1240, 800, 600, 400}, {320, 200, 0, 79, 0, -1},   {320, 200, 0, 80, 0, 0},
      {320, 200, 1279, 879, 319, 199}, {320, 200, 5, 880, 1, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.wx) +
                 ", " + std::to_string(c.wy));
    SdlFullScreenOutput output(window);
    CFullScreen screen(output);
    ASSERT_EQ(screen.Open(c.width, c.height, 8), 1) << SDL_GetError();
    ASSERT_TRUE(WaitForSize(ScreenW, ScreenH));
    PresentFrames(screen, 2);
    const SDL_Point at = MovePointer(c.wx, c.wy);
    ASSERT_EQ(at.x, c.wx);
    ASSERT_EQ(at.y, c.wy);
    int32_t fx = at.x, fy = at.y;
    screen.WindowToFrame(&fx, &fy);
    EXPECT_EQ(fx, c.fx);
    EXPECT_EQ(fy, c.fy);
    EXPECT_EQ(screen.Close(), 1);
    ASSERT_TRUE(WaitForSize(640, 480));
  }
  // Scaled down through a renderer, SDL gives the picture's point itself.
  SdlFullScreenOutput output(window);
  ASSERT_TRUE(output.Open(ScreenW + 320, ScreenH + 240)) << SDL_GetError();
  ASSERT_TRUE(WaitForSize(ScreenW, ScreenH));
  SDL_Point at = MovePointer(640, 480);
  output.WindowToPicture(&at.x, &at.y);
  EXPECT_EQ(at.x, 800);
  EXPECT_EQ(at.y, 600);
  output.Close();
}

TEST_F(SdlScreens, OpenAnswersZeroWithoutAWindow) {
  SdlScreenOutput none(nullptr);
  CWindowScreen window(none);
  EXPECT_EQ(window.Open(640, 480, 8), 0);
  SdlFullScreenOutput noneFull(nullptr);
  CFullScreen full(noneFull);
  EXPECT_EQ(full.Open(640, 480, 8), 0);
  full.Close();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Server = new XvfbServer;
  ::testing::AddGlobalTestEnvironment(Server);
  return RUN_ALL_TESTS();
}
