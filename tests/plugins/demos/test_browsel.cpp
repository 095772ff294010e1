// The file selector library in the demo manager: class start and end,
// drawing on the memory screen, the text viewer's pixels at the frame's
// edges, and several selectors made and destroyed while they probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "DemoPluginTest.h"
#include "TrackViewBench.h"
#include "loading/LoaderList.h"
#include "platform/archive/ArchiveReader.h"
#include "player/app/widgets/BuiltinWidgets.h"
#include "player/archive/ArchiveFixtures.h"
#include "player/archive/Archiver.h"
#include "support/HostTextRecorder.h"
#include "support/Scratch.h"

namespace {

struct BrowselBench : demos::Bench {
  BrowselBench() { slot = Load("browsel"); }
  // A selector placed while dir is the working directory (where it starts).
  int32_t PlaceIn(const std::string& dir, int32_t x, int32_t y) {
    tolvtest::InDirectory in(dir);
    return Put(slot, x, y);
  }
  tolvtest::HostTextRecorder texts;
  int32_t slot = -1;
};

TEST(Browsel, ListsTheStartDirectoryWithHeaderAndCaptions) {
  BrowselBench b;
  ASSERT_GE(b.slot, 0);
  const std::string root = tolvtest::ScratchDir("browsel");
  tolvtest::WriteBytes(root + "/mod.tune", "A tune title");
  tolvtest::WriteBytes(root + "/notes.txt", "First line of notes\nsecond\n");
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
  const int32_t index = b.PlaceIn(root, 0, 100);
  ASSERT_GE(index, 0);
  b.h.Frame();
  EXPECT_TRUE(b.texts.Has("<DIRECTORY>"));
  EXPECT_TRUE(b.texts.Has("mod.tune"));
  EXPECT_TRUE(b.texts.Has("   1KB TEXT"));
  // The header strips come from the sheet.
  const auto art = demos::ArtPixels("browsel");
  ASSERT_EQ(art.size(), 24u);
  EXPECT_EQ(b.Pixel(0, 100), art[0][0]);
  EXPECT_EQ(b.Pixel(180 + 5, 101), art[17][5]);
  // The probe fills the titles on the timer.
  while (b.h.window.RunTimers(100) > 0) {
  }
  b.texts.Clear();
  b.h.Frame();
  EXPECT_TRUE(b.texts.Has("A tune title"));
  EXPECT_TRUE(b.texts.Has("First line of notes"));
  b.Picture("browsel-list");
}

// An IT file and the members of an lha archive, one of them with a CP932
// name, as the list shows them. An IT header gives a title but no channel
// count (its pan bytes mark disabled channels, and trackers leave all 64
// enabled), so the count shows as "  XCH". The members are listed without
// being opened: their names are their titles, with no count. The title
// column's 6 x 12 font draws the name's kana; the name column's 4 x 7 font
// holds half-width characters only and leaves a blank cell for each.
TEST(Browsel, AnItFileAndArchiveMembersShowTheirHeadersAndNames) {
  const std::string root = tolvtest::ScratchDir("browsel");
  std::string it = "IMPMA Tune Title" + std::string(192 - 16, '\0');
  for (int32_t i = 0; i < 64; ++i) it[size_t(0x40 + i)] = 0x20;
  tolvtest::WriteBytes(root + "/song.it", it);
  const std::string kana = archivetest::KanaSjis + ".MOD";
  tolvtest::WriteBytes(root + "/pack.lzh", archivetest::LzhLevel0({{kana, "M.K."}, {"tune.it", it}}));
  const CArchiverBindings archivers(LibarchiveSystem());
  {
    // The selector asks the current song's live device for the loaders.
    CLoaderList loaders;
    ASSERT_EQ(loaders.AddExtension("it", "loadit"), 1);
    ASSERT_EQ(loaders.AddExtension("mod", "loadmod"), 1);
    CSong song;
    song.SetServices(loaders.Services());
    trackviewtest::SongTarget target;
    target.song = &song;
    BrowselBench b;
    b.h.manager.SetArchivers(&archivers);
    b.h.player.queue.Init({.view = &target});
    const int32_t index = b.PlaceIn(root, 0, 100);
    ASSERT_GE(index, 0);
    b.h.Frame();
    while (b.h.window.RunTimers(100) > 0) {
    }
    b.texts.Clear();
    b.h.Frame();
    EXPECT_TRUE(b.texts.Has("A Tune Title"));
    EXPECT_TRUE(b.texts.Has("   1KB  XCH  IT"));

    // ".." and then pack.lzh, entered.
    b.Send(index, WM_KEYDOWN, VK_DOWN);
    b.Send(index, WM_KEYDOWN, VK_RETURN);
    b.texts.Clear();
    b.h.Frame();
    EXPECT_TRUE(b.texts.Has("   1KB  XCH  IT"));
    EXPECT_TRUE(b.texts.Has("   1KB  XCH MOD"));
    EXPECT_TRUE(b.texts.Has("tune.it"));
    std::vector<tolvtest::HostTextRecorder::Call> name, title;
    for (const auto& c : b.texts.calls)
      if (c.text == kana) (c.font == 2 ? name : title).push_back(c);
    ASSERT_EQ(name.size(), 1u);
    ASSERT_EQ(title.size(), 1u);
    auto inked = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
      int32_t n = 0;
      for (int32_t py = y; py < y + h; ++py)
        for (int32_t px = x; px < x + w; ++px) n += b.Pixel(px, py) != 0;
      return n;
    };
    // Three full-width cells of 8 pixels, blank, then ".MOD".
    EXPECT_EQ(inked(name[0].x, name[0].y, 24, 7), 0);
    EXPECT_GT(inked(name[0].x + 24, name[0].y, 20, 7), 10);
    // Three kana of 12 x 12 pixels, drawn.
    for (int32_t k = 0; k < 3; ++k) EXPECT_GT(inked(title[0].x + 12 * k, title[0].y, 12, 11), 10) << k;
    b.Picture("browsel-archive-names");
  }
}

// The viewer's rows of a file written with LF or with CR LF.
std::vector<uint8_t> ViewerPixels(const std::string& text, int32_t y, size_t* damaged = nullptr) {
  BrowselBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  tolvtest::WriteBytes(root + "/a.txt", text);
  const int32_t index = b.PlaceIn(root, 0, y);
  b.h.Frame();
  b.FillGuards();
  b.Send(index, WM_KEYDOWN, VK_DOWN);
  b.Send(index, WM_KEYDOWN, VK_RETURN);
  b.h.Frame();
  if (damaged) *damaged = b.DamagedGuards();
  std::vector<uint8_t> out;
  for (int32_t py = 0; py < b.Height(); ++py)
    for (int32_t px = 0; px < b.Width(); ++px) out.push_back(b.Pixel(px, py));
  b.Picture("browsel-viewer");
  return out;
}

TEST(Browsel, ViewerDrawsCrLfAndLfAlikeAndStaysInsideTheFrame) {
  const std::string lines = "first line\tafter a tab\nsecond\n\nfourth\n";
  std::string crlf;
  for (char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::vector<uint8_t> lf = ViewerPixels(lines, 0);
  EXPECT_EQ(ViewerPixels(crlf, 0), lf);
  size_t blank = 0;
  for (uint8_t v : lf) blank += v == 0;
  EXPECT_LT(blank, lf.size());  // something was drawn

  // 300 characters on the first and on the last row of the frame.
  std::string wide = std::string(300, 'W') + "\n";
  for (int i = 0; i < 6; ++i) wide += "x\n";
  wide += std::string(300, 'M') + "\n";
  for (int32_t y : {0, 480 - 100}) {
    size_t damaged = 1;
    ViewerPixels(wide, y, &damaged);
    EXPECT_EQ(damaged, 0u) << y;
  }
}

TEST(Browsel, SelectorsMadeAndDestroyedInEveryOrderWhileProbing) {
  const std::string root = tolvtest::ScratchDir("browsel");
  for (int i = 0; i < 200; ++i) tolvtest::WriteBytes(root + "/mod." + std::to_string(i), "title");
  for (const std::vector<int>& order : {std::vector<int>{0, 1}, std::vector<int>{1, 0}}) {
    BrowselBench b;
    const int base = b.h.window.TimerCount();
    const int32_t first = b.PlaceIn(root, 0, 0);
    const int32_t second = b.PlaceIn(root, 0, 200);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    b.h.Frame();
    EXPECT_EQ(b.h.window.TimerCount(), base + 1);  // one probe timer for both
    CDemoInstance* instances[2] = {b.h.manager.GetInstance(first), b.h.manager.GetInstance(second)};
    b.h.manager.RemoveDemo(b.h.manager.List().IndexOf(instances[order[0]]));
    b.h.window.RunTimers(100);
    b.h.Frame();
    b.h.window.RunTimers(100);
    b.h.manager.RemoveDemo(b.h.manager.List().IndexOf(instances[order[1]]));
    b.h.window.RunTimers(100);
    EXPECT_EQ(b.h.window.TimerCount(), base) << order[0];
    // A new one after both probes again.
    b.PlaceIn(root, 0, 0);
    b.h.Frame();
    EXPECT_GT(b.h.window.RunTimers(100), 0);
  }
}

// The selector with the built-in widget classes, which a skin starts.
struct WidgetBench : demos::Bench {
  WidgetBench() {
    RegisterBuiltinWidgets(h.manager, tolvtest::RunDir());
    tolvtest::WriteBytes(root + "/empty.skin", "; nothing but the widgets\n");
    loaded = h.manager.LoadSkin((root + "/empty.skin").c_str()) == 1;
    slot = Load("browsel");
  }
  // A selector placed while root is the working directory.
  int32_t Place(int32_t x, int32_t y) {
    tolvtest::InDirectory in(root);
    return Put(slot, x, y);
  }
  const std::string root = tolvtest::ScratchDir("browsel");
  bool loaded = false;
  int32_t slot = -1;
};

TEST(Browsel, PlacesItsScrollbarAndButtonsAndFollowsThem) {
  WidgetBench b;
  ASSERT_TRUE(b.loaded);
  tolvtest::HostTextRecorder texts;
  for (int i = 0; i < 20; ++i) tolvtest::WriteBytes(b.root + "/mod." + std::to_string(100 + i), "");
  const int32_t before = b.h.manager.List().Count();
  const int32_t index = b.Place(0, 100);
  EXPECT_EQ(b.h.manager.List().Count(), before + 4);
  b.h.Frame();

  // The scrollbar (the one instance that answers its position) shows the
  // top after a key.
  for (int i = 0; i < 10; ++i) b.Send(index, WM_KEYDOWN, VK_DOWN);
  int32_t positions = 0;
  for (int32_t i = 0; i < b.h.manager.List().Count(); ++i)
    if (i != index && b.Send(i, SBM_GETPOS) == 10 - 3) ++positions;
  EXPECT_EQ(positions, 1);
  // The left button (at x + w - 41) asks for the previous drive: none.
  b.h.Click(640 - 41 + 4, 100 + 4);
  texts.Clear();
  b.h.Frame();

  EXPECT_TRUE(texts.Has("DISABLE"));
  EXPECT_TRUE(texts.Has("A DRIVE"));
  b.h.Click(640 - 25 + 4, 100 + 4);  // the right button: back to the start drive
  texts.Clear();
  b.h.Frame();
  EXPECT_FALSE(texts.Has("DISABLE"));
  EXPECT_TRUE(texts.Has("mod.100"));
  b.Picture("browsel-widgets");
}

// The scrollbar and the buttons stand at the selector's right edge and go
// with it when it moves or gets another size, so that a selector narrower
// than the frame keeps them inside it.
TEST(Browsel, ItsWidgetsFollowEveryMoveAndResize) {
  WidgetBench b;
  ASSERT_TRUE(b.loaded);
  const int32_t index = b.Place(0, 100);
  ASSERT_GE(index, 0);
  // The selector's widgets: the scrollbar, the left and the right button.
  auto widgets = [&] {
    std::vector<std::vector<int32_t>> out;
    for (int32_t i = 0; i < b.h.manager.List().Capacity(); ++i)
      if (CDemoInstance* d = b.h.manager.GetInstance(i); d && i != index)
        out.push_back({d->x, d->y, d->width, d->height});
    return out;
  };
  const struct {
    int32_t x, y, w, h;
  } places[] = {{0, 100, 640, 100}, {4, 100, 636, 116}, {20, 50, 400, 68}, {0, 0, 640, 116}};
  // As a skin places it: moved, then sized.
  for (const auto& p : places) {
    b.Move(index, p.x, p.y);
    b.Size(index, p.w, p.h);
    std::vector<std::vector<int32_t>> expected = {
        {p.x + p.w - 9, p.y + 8, 8, p.h - 8}, {p.x + p.w - 41, p.y, 16, 8}, {p.x + p.w - 25, p.y, 16, 8}};
    std::vector<std::vector<int32_t>> placed = widgets();
    std::sort(expected.begin(), expected.end());
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, expected) << "at (" << p.x << ", " << p.y << ") " << p.w << " x " << p.h;
  }
}

// A skin may load the selector into a built-in widget slot: placing it
// there places the widgets of the other slot only, never another selector.
TEST(Browsel, ASkinMayPutTheSelectorIntoAWidgetSlot) {
  const struct {
    int32_t slot;
    int32_t placed;  // the selector and the widgets of the other slot
  } cases[] = {{3, 3}, {4, 2}};
  for (const auto& c : cases) {
    demos::Bench b;
    RegisterBuiltinWidgets(b.h.manager, tolvtest::RunDir());
    // The demo-parts folder holds the library and its sheet.
    const std::string root = tolvtest::ScratchDir("browsel");
    ASSERT_EQ(symlink(demos::Library("browsel").c_str(), (root + "/browsel.demoplug").c_str()), 0);
    ASSERT_EQ(symlink((tolvtest::RunDir() + "/browsel.bmp").c_str(), (root + "/browsel.bmp").c_str()), 0);
    b.h.manager.SetDemoPartsDirectory(root);
    const std::string n = std::to_string(c.slot);
    tolvtest::WriteBytes(root + "/slot.skin", "loaddemo " + n + " browsel.demoplug\nputdemo " + n + " 0 0\n");
    tolvtest::HostTextRecorder texts;
    ASSERT_TRUE(b.h.manager.LoadSkin((root + "/slot.skin").c_str())) << c.slot;
    EXPECT_EQ(b.h.manager.List().Count(), c.placed) << c.slot;
    b.h.Frame();
    EXPECT_TRUE(texts.Has("<DIRECTORY>")) << c.slot;
    EXPECT_TRUE(b.h.window.errors.empty()) << c.slot << ": " << b.h.window.errors.front();
  }
}

// The arrow buttons show in the picture of the selector: the left one lies
// on the header strip, which the selector draws after its widgets.
TEST(Browsel, ItsArrowButtonsShowOverTheHeader) {
  demos::Bench b;
  RegisterBuiltinWidgets(b.h.manager, tolvtest::RunDir());
  const std::string root = tolvtest::ScratchDir("browsel");
  tolvtest::WriteBytes(root + "/empty.skin", "; nothing but the widgets\n");
  ASSERT_TRUE(b.h.manager.LoadSkin((root + "/empty.skin").c_str()));
  const struct {
    int32_t kind, x;  // the button's kind and its column: x + w - 41, x + w - 25
  } buttons[] = {{0, 640 - 41}, {1, 640 - 25}};
  constexpr int32_t Top = 100, Width = 16, Height = 8;
  // Each button's picture, drawn alone where the selector will place it.
  std::vector<std::vector<uint8_t>> alone;
  for (const auto& button : buttons) {
    const int32_t index = b.Put(4, 0, 0);
    b.Send(index, DemoMsgSetButtonKind, button.kind);
    b.Move(index, button.x, Top);
    b.h.Frame();
    std::vector<uint8_t> pixels;
    for (int32_t py = 0; py < Height; ++py)
      for (int32_t px = 0; px < Width; ++px) pixels.push_back(b.Pixel(button.x + px, Top + py));
    ASSERT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 0; }), 8)
        << button.kind;
    alone.push_back(pixels);
    b.h.manager.RemoveDemo(index);
  }
  const int32_t slot = b.Load("browsel");
  {
    tolvtest::InDirectory in(root);
    ASSERT_GE(b.Put(slot, 0, Top), 0);
  }
  b.h.Frame();
  b.Picture("browsel-buttons");
  for (size_t k = 0; k < std::size(buttons); ++k) {
    // The button's own pixels; where its sprite is clear the header shows.
    std::vector<uint8_t> shown;
    for (int32_t py = 0; py < Height; ++py)
      for (int32_t px = 0; px < Width; ++px)
        shown.push_back(alone[k][size_t(py * Width + px)] ? b.Pixel(buttons[k].x + px, Top + py) : 0);
    EXPECT_EQ(shown, alone[k]) << "kind " << buttons[k].kind;
  }
}

TEST(Browsel, ClassEndWithoutStartAndNames) {
  DemoMessageProc proc = demos::ClassProc("browsel");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc(nullptr, DemoMsgStaticDestroy, 0, 0), 1);
  char name[17] = {};
  proc(nullptr, DemoMsgGetName, reinterpret_cast<intptr_t>(name), 16);
  EXPECT_STREQ(name, "FILESELECTOR");
  CallBackTable old = {};
  old.hostVersion = 43519;
  proc(nullptr, DemoMsgSetCallBack, reinterpret_cast<intptr_t>(&old), 0);
  EXPECT_EQ(proc(nullptr, DemoMsgStaticCreate, 0, 0), 0);
}

}  // namespace
