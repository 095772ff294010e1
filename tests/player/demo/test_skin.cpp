// The skin script with the test libraries: every command and its shapes,
// the error boxes, the teardown of the previous skin, hostile files, and a
// skin drawn into the memory screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "DemoClass.h"
#include "DemoFixtures.h"
#include "WinNumbers.h"
#include "platform/screen/IndexedPng.h"
#include "support/DemoHarness.h"
#include "support/Scratch.h"

namespace {

using demotest::ClearLog;
using demotest::Count;
using demotest::Events;
using demotest::Log;

// A class inside the program, as the built-in widgets are.
int BuiltinStarts = 0;
// Builtin's class handler answers only DemoMsgStaticCreate: it counts each call in BuiltinStarts
// and returns 1. Every other class message gets 0, and Proc ignores all instance messages, so a
// builtin instance draws nothing and shows up only in the start count.
struct Builtin {
  static constexpr const char* ClassName = "BUILTIN";
  static intptr_t ClassMessage(int32_t message, intptr_t, intptr_t) {
    if (message != DemoMsgStaticCreate) return 0;
    ++BuiltinStarts;
    return 1;
  }
  intptr_t Proc(int32_t, intptr_t, intptr_t) { return 0; }
};
constexpr DemoMessageProc BuiltinProc = TDemoClass<Builtin>::Proc;
// SetUp registers this 16 x 8 record in slots 0, 1, 3 and 4, so slot 2 is the lowest empty slot a
// skin can fill.
const DemoInfo BuiltinInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "built in",
    .author = "tests",
    .description = "",
    .width = 16,
    .height = 8,
    .params = {},
    .messageProc = BuiltinProc,
    .next = nullptr,
    .reserved = {},
};

class SkinTest : public testing::Test {
 protected:
  // The log and BuiltinStarts are cleared before the builtins are registered, so a test's counts
  // cover only its own skin loads. Each load starts the four builtins again: one load gives 4 and
  // two loads give 8.
  void SetUp() override {
    ClearLog();
    BuiltinStarts = 0;
    dir = tolvtest::ScratchDir("skin");
    for (int32_t slot : {0, 1, 3, 4}) h.manager.RegisterBuiltin(slot, &BuiltinInfo);
  }
  // All instances are removed before any slot is emptied. The slots are then walked from SlotCount
  // - 1 down to 0 by the post-decrement test, so no later test inherits libraries or builtins.
  void TearDown() override {
    h.manager.RemoveDemo(-1);
    for (int32_t s = CDemoManager::SlotCount; s-- > 0;) h.manager.EmptySlot(s);
    ClearLog();
  }
  // The error list is cleared before each load, so h.window.errors holds only the boxes of this
  // script. The file is rewritten under the same name unless another is given.
  int32_t Skin(const std::string& text, const std::string& name = "test.skin") {
    tolvtest::WriteBytes(dir + "/" + name, text);
    h.window.errors.clear();
    return h.manager.LoadSkin((dir + "/" + name).c_str());
  }
  CDemoInstance* At(int32_t index) { return h.manager.GetInstance(index); }

  std::string dir;
  tolvtest::DemoHarness h;
};

// With no lines at all, only the four builtin slots are valid. The list is empty with room for 64,
// the display falls back to 640 x 480, and the frame's display width follows the manager.
TEST_F(SkinTest, AnEmptySkinLeavesOnlyTheBuiltins) {
  ASSERT_EQ(Skin(""), 1);
  for (int32_t s = 0; s < CDemoManager::SlotCount; ++s)
    EXPECT_EQ(h.manager.GetPlugin(s)->valid, s == 0 || s == 1 || s == 3 || s == 4) << s;
  EXPECT_EQ(BuiltinStarts, 4);
  EXPECT_EQ(h.manager.List().Count(), 0);
  EXPECT_EQ(h.manager.List().Capacity(), 64);
  EXPECT_EQ(h.manager.DisplayWidth(), 640);
  EXPECT_EQ(h.manager.DisplayHeight(), 480);
  EXPECT_EQ(h.manager.FileSelectorState(), 3);
  EXPECT_EQ(::Frame.displayWidth, 640);
}

// Each unusable path makes LoadSkin return 0 before anything is torn down: a missing file, an
// empty string, null and a folder. The single instance from the first skin survives and no message
// reaches any demo.
TEST_F(SkinTest, AFileThatCannotBeReadChangesNothing) {
  ASSERT_EQ(Skin("loaddemo 5 demonew.demoplug\nputdemo 5 1 2\n"), 1);
  ClearLog();
  EXPECT_EQ(h.manager.LoadSkin((dir + "/absent.skin").c_str()), 0);
  EXPECT_EQ(h.manager.LoadSkin(""), 0);
  EXPECT_EQ(h.manager.LoadSkin(nullptr), 0);
  EXPECT_EQ(h.manager.LoadSkin(dir.c_str()), 0);  // a folder
  EXPECT_EQ(h.manager.List().Count(), 1);
  EXPECT_EQ(Log().count, 0);
}

// This shows the three working shapes. With a slot and a file, the library loads into that slot,
// and any words after the file are the argument seen at class start. With a file alone, it goes to
// the lowest empty slot, which is 2 here. With a slot alone, the next class of the last library
// goes there: slots 10 and 11 get DEMOCHAIN1 and DEMOCHAIN2, and slot 12 fails once the chain has
// run out. Command words match in any case.
TEST_F(SkinTest, LoaddemoShapes) {
  ASSERT_EQ(Skin("loaddemo demorec.demoplug\n"
                 "loaddemo 9 demochain.demoplug\n"
                 "loaddemo 10\n"
                 "loaddemo 11\n"
                 "loaddemo 12\n"
                 "LoadDemo 5 demonew.demoplug the-argument\n"),
            1);
  EXPECT_STREQ(h.manager.GetPlugin(5)->name, "DEMONEW");
  // Loaded once, with its argument during the class start.
  EXPECT_EQ(Count("demonew", DemoMsgStaticCreate), 1);
  EXPECT_STREQ(Log().argument, "the-argument");
  EXPECT_STREQ(h.manager.GetPlugin(2)->name, "DEMOREC");  // the first empty slot
  EXPECT_STREQ(h.manager.GetPlugin(10)->name, "DEMOCHAIN1");
  EXPECT_STREQ(h.manager.GetPlugin(11)->name, "DEMOCHAIN2");
  // The chain ends: that line fails.
  EXPECT_EQ(h.manager.GetPlugin(12)->valid, 0);
  // An error box repeats the whole script line after "ERROR: ".
  EXPECT_EQ(h.window.errors, (std::vector<std::string>{"ERROR: loaddemo 12"}));
}

// A malformed line is reported but keeps the chain, so "loaddemo 10" still yields DEMOCHAIN1.
// These file names are refused before demonew ever starts: ones with "..", "/" or "\", and ones
// not ending in .demoplug. A failed file load leaves nothing to chain from, so the bare "loaddemo
// 13" fails as well.
TEST_F(SkinTest, LoaddemoFailuresAreReportedAndOtherShapesKeepThePreviousResult) {
  ASSERT_EQ(Skin("loaddemo 7\n"  // nothing loaded before
                 "loaddemo 9 demochain.demoplug\n"
                 "loaddemo demonew.demoplug extra\n"  // another shape
                 "loaddemo\n"                         // another shape
                 "loaddemo 10\n"                      // still chained from slot 9
                 "loaddemo 5 absent.demoplug\n"
                 "loaddemo 6 ../tests/demonew.demoplug\n"  // a path
                 "loaddemo 6 /tmp/demonew.demoplug\n"
                 "loaddemo 6 sub\\demonew.demoplug\n"
                 "loaddemo 6 demonew.so\n"  // not a demo library
                 "loaddemo 13\n"),          // after a failure
            1);
  EXPECT_STREQ(h.manager.GetPlugin(10)->name, "DEMOCHAIN1");
  EXPECT_EQ(h.manager.GetPlugin(6)->valid, 0);
  EXPECT_EQ(h.manager.GetPlugin(13)->valid, 0);
  EXPECT_EQ(h.window.errors,
            (std::vector<std::string>{
                "ERROR: loaddemo 7", "ERROR: loaddemo demonew.demoplug extra", "ERROR: loaddemo",
                "ERROR: loaddemo 5 absent.demoplug", "ERROR: loaddemo 6 ../tests/demonew.demoplug",
                "ERROR: loaddemo 6 /tmp/demonew.demoplug", "ERROR: loaddemo 6 sub\\demonew.demoplug",
                "ERROR: loaddemo 6 demonew.so", "ERROR: loaddemo 13"}));
  EXPECT_EQ(Count("demonew", DemoMsgStaticCreate), 0);
}

// A slot number is read from its leading digits ("5abc" is 5), and extra words are ignored. A
// quoted class name finds the slot. setsize, setscp and setfiler act on the last placed instance.
// A failed putdemo clears that instance, so the later "setsize 1 1" and "setscp" do nothing:
// WM_SIZE stays at 1 and WaveViews keeps two entries. A line with too few numbers is skipped with
// no box.
TEST_F(SkinTest, PutdemoSetsizeAndTheRegistrations) {
  ASSERT_EQ(Skin("loaddemo 5 demonew.demoplug\n"
                 "putdemo 5abc 10 20 ignored\n"  // the digits make the number
                 "setsize 100 40\n"
                 "setscp\n"
                 "setscp\n"
                 "PutDemo \"DEMONEW\" 30 40\n"
                 "setfiler\n"
                 "putdemo 5 -3 7\n"
                 "putdemo 64 0 0\n"
                 "setsize 1 1\n"
                 "setscp\n"
                 "putdemo \"NOBODY\" 0 0\n"
                 "putdemo 5 1\n"  // too short: nothing at all
                 "putdemo demonew 0 0\n"),
            1);
  ASSERT_EQ(h.manager.List().Count(), 3);
  EXPECT_EQ(At(0)->x, 10);
  EXPECT_EQ(At(0)->y, 20);
  EXPECT_EQ(At(0)->width, 100);
  EXPECT_EQ(At(0)->height, 40);
  EXPECT_EQ(At(1)->x, 30);
  // -3 is kept in 16 bits and reads back as 0xFFFD.
  EXPECT_EQ(At(2)->x, 0xFFFD);  // 16 bits each
  EXPECT_EQ(At(2)->y, 7);
  EXPECT_EQ(h.manager.FileSelector(), At(1));
  // Two setscp lines registered the first instance twice; after failed
  // putdemo lines nothing is registered.
  EXPECT_EQ(h.manager.WaveViews(), (std::vector<CDemoInstance*>{At(0), At(0)}));
  EXPECT_EQ(Count("demonew", WM_SIZE), 1);
  // Each registration was hidden once when the script ended.
  const auto shows = Events("demonew", DemoMsgShow);
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_EQ(shows[0].instance, 1);
  EXPECT_EQ(shows[0].a, 0);
  EXPECT_EQ(h.window.errors,
            (std::vector<std::string>{"ERROR: putdemo 64 0 0", "ERROR: putdemo \"NOBODY\" 0 0",
                                      "ERROR: putdemo demonew 0 0"}));
}

// SkinInstanceLimit lines place instances at x = 0, 1, 2 and so on. The next putdemo raises a
// single box, and every later putdemo is dropped silently, 200 here. setsize and setscp after the
// refused line find no last instance. The next skin starts counting from zero again.
TEST_F(SkinTest, ASkinPlacesABoundedNumberOfInstancesAndSaysSoOnce) {
  std::string text = "loaddemo 5 demonew.demoplug\n";
  for (int i = 0; i < SkinInstanceLimit; ++i) text += "putdemo 5 " + std::to_string(i) + " 0\n";
  text += "putdemo 5 1000 0\nsetsize 7 7\nsetscp\n";
  for (int i = 0; i < 200; ++i) text += "putdemo 5 0 0\n";
  ASSERT_EQ(Skin(text), 1);
  EXPECT_EQ(h.manager.List().Count(), SkinInstanceLimit);
  for (int32_t i = 0; i < SkinInstanceLimit; ++i) EXPECT_EQ(At(i)->x, i);
  EXPECT_EQ(Count("demonew", WM_SIZE), 0) << "nothing was placed for setsize";
  EXPECT_TRUE(h.manager.WaveViews().empty());
  EXPECT_EQ(h.window.errors,
            (std::vector<std::string>{"ERROR: putdemo 5 1000 0: a skin places at most 64 instances; "
                                      "this line and the later putdemo lines are skipped"}));
  // The next skin starts its own count.
  ASSERT_EQ(Skin("loaddemo 5 demonew.demoplug\nputdemo 5 0 0\n"), 1);
  EXPECT_EQ(h.manager.List().Count(), 1);
  EXPECT_TRUE(h.window.errors.empty());
}

// guestdemoplug records the count of instances placed so far, which is 2. A guest loaded later is
// inserted at that index, so the skin's third instance moves from index 2 to 3.
TEST_F(SkinTest, TheGuestPlaceLiesAfterTheLastPlacedInstance) {
  ASSERT_EQ(Skin("loaddemo 5 demonew.demoplug\n"
                 "putdemo 5 0 0\n"
                 "putdemo 5 0 0\n"
                 "guestdemoplug\n"
                 "putdemo 5 0 0\n"),
            1);
  EXPECT_EQ(h.manager.GuestPlace(), 2);
  CDemoInstance* third = At(2);
  ASSERT_NE(third, nullptr);
  ASSERT_EQ(h.manager.LoadGuestDemo("demorec.demoplug"), 1);
  EXPECT_EQ(h.manager.GuestIndex(), 2);
  EXPECT_EQ(At(3), third);
}

// Only "320 200" is taken here. A zero or negative size, a width of 4000, a height of 2000 and a
// line with one number are all ignored without changing the kept size. 2048 x 1024 is accepted,
// and an empty skin resets the width to 640.
TEST_F(SkinTest, TheDisplaySizeTakesOnlySizesAScreenCanShow) {
  ASSERT_EQ(
      Skin("setdisplaysize 320 200\nsetdisplaysize 0 5\nsetdisplaysize 4000 100\nsetdisplaysize 100 2000\n"
           "setdisplaysize -1 -1\nsetdisplaysize 7\n"),
      1);
  EXPECT_EQ(h.manager.DisplayWidth(), 320);
  EXPECT_EQ(h.manager.DisplayHeight(), 200);
  EXPECT_EQ(::Frame.displayHeight, 200);
  ASSERT_EQ(Skin("SETDISPLAYSIZE 2048 1024\n"), 1);
  EXPECT_EQ(h.manager.DisplayWidth(), 2048);
  ASSERT_EQ(Skin(""), 1);
  EXPECT_EQ(h.manager.DisplayWidth(), 640);
}

// Lines starting with ";", ".", "#" or "//" are skipped, as are blank or whitespace-only lines and
// unknown words, all with no box. CR LF endings are accepted. A ";" after the words ends the line,
// so demonew gets no argument. A last line without a line feed still runs.
TEST_F(SkinTest, CommentsBlanksAndOtherWordsAreSkipped) {
  ASSERT_EQ(Skin("; loaddemo 5 demonew.demoplug\r\n"
                 ".putdemo 5 0 0\r\n"
                 "# loaddemo 5 demonew.demoplug\r\n"
                 "// loaddemo 5 demonew.demoplug\r\n"
                 "\r\n"
                 "   \t\r\n"
                 "frobnicate 1 2 3\r\n"
                 "loaddemo 5 demonew.demoplug ; a comment after the words\r\n"
                 "putdemo 5 1 2"),  // no final line feed
            1);
  EXPECT_EQ(h.manager.GetPlugin(5)->valid, 1);
  EXPECT_EQ(h.manager.List().Count(), 1);
  EXPECT_EQ(Log().argumentGiven, 0);
  EXPECT_TRUE(h.window.errors.empty());
}

// Each file must load with result 1. One has a 5000-character line and one has a NUL inside a
// line. One holds 4096 bytes of (i * 7919) mod 256. The last has a 1023-character line followed by
// a putdemo.
TEST_F(SkinTest, HostileFilesLoad) {
  std::string longLine(5000, 'x');
  longLine += " putdemo 5 0 0";
  std::string withNul = "loaddemo 5 demonew.demoplug\n";
  // The explicit length of 28 keeps the NUL and the text after it: 13 + 1 + 13 + 1 bytes.
  withNul += std::string("putdemo 5 1 1\0putdemo 5 2 2\n", 28);
  withNul += "putdemo 5 3 3\n";
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += char((i * 7919) & 0xFF);
  for (const std::string& text : {longLine, withNul, binary, std::string(1023, 'l') + "\nputdemo 5 0 0"}) {
    EXPECT_EQ(Skin(text), 1);
  }
  // Only "putdemo 5 1 1" and "putdemo 5 3 3" place instances, so index 1 has y = 3.
  ASSERT_EQ(Skin(withNul), 1);
  // The NUL ends its line's text.
  EXPECT_EQ(h.manager.List().Count(), 2);
  EXPECT_EQ(At(1)->y, 3);
}

TEST_F(SkinTest, TheOldSkinEndsCompletelyBeforeTheNextStarts) {
  // A chained slot numbered below its library's.
  ASSERT_EQ(Skin("loaddemo 10 demochain.demoplug\nloaddemo 3\nputdemo 3 0 0\nputdemo 10 0 0\n"
                 "loaddemo 20 demonew.demoplug\nputdemo 20 0 0\n"),
            1);
  ClearLog();
  ASSERT_EQ(Skin("loaddemo 20 demonew.demoplug\n"), 1);
  // The lambda returns the position of the first logged event from that source with that message,
  // or -1 if there is none.
  auto at = [](const std::string& source, int32_t message) {
    for (int32_t i = 0; i < Log().count; ++i)
      if (source == Log().events[i].source && Log().events[i].message == message) return i;
    return -1;
  };
  // Instances first, then the chained class, then its library's.
  EXPECT_LT(at("demochain1", DemoMsgDestroy), at("demochain1", DemoMsgStaticDestroy));
  EXPECT_LT(at("demochain0", DemoMsgDestroy), at("demochain1", DemoMsgStaticDestroy));
  EXPECT_LT(at("demonew", DemoMsgDestroy), at("demochain1", DemoMsgStaticDestroy));
  EXPECT_LT(at("demochain1", DemoMsgStaticDestroy), at("demochain0", DemoMsgStaticDestroy));
  EXPECT_FALSE(demotest::Loaded("demochain"));
  // The library both skins use ends before it starts again.
  EXPECT_LT(at("demonew", DemoMsgStaticDestroy), at("demonew", DemoMsgStaticCreate));
  EXPECT_EQ(BuiltinStarts, 8);
}

// Four instances of three test classes are drawn into an 8-bit screen at the size the skin set,
// 320 x 240. One frame is written as a PNG, and its size, pixels and palette must match the
// expected image exactly.
TEST_F(SkinTest, ASkinOfTestLibrariesDrawsTheExpectedPicture) {
  ASSERT_TRUE(h.LoadResources()) << "tolv.tpk in " << tolvtest::RunDir();
  ASSERT_EQ(Skin("; three classes, four instances\n"
                 "loaddemo 5 demonew.demoplug\n"
                 "loaddemo 6 demorec.demoplug\n"
                 "loaddemo 7 demoold.demoplug\n"
                 "putdemo 5 10 10\n"
                 "setsize 120 40\n"
                 "putdemo 6 60 44\n"  // under the first: place 0 lies on top

                 "putdemo 7 150 100\n"
                 "setsize 100 64\n"
                 "putdemo \"DEMONEW\" 200 180\n"
                 "setdisplaysize 320 240\n"),
            1);
  ASSERT_EQ(h.screen.Open(h.manager.DisplayWidth(), h.manager.DisplayHeight(), 8), 1);
  h.Frame();
  const std::string shot = dir + "/skin.png";
  ASSERT_TRUE(h.WritePng(shot));
  std::vector<uint8_t> pixels, palette, wantPixels, wantPalette;
  int32_t w = 0, hgt = 0, ww = 0, wh = 0;
  ASSERT_TRUE(ReadIndexedPng(shot, pixels, w, hgt, palette));
  const std::string golden = tolvtest::SourceDir() + "/tests/player/demo/expected/skin.png";
  ASSERT_TRUE(ReadIndexedPng(golden, wantPixels, ww, wh, wantPalette)) << golden;
  EXPECT_EQ(w, ww);
  EXPECT_EQ(hgt, wh);
  EXPECT_TRUE(pixels == wantPixels) << "compare " << shot << " with " << golden;
  EXPECT_TRUE(palette == wantPalette);
}

}  // namespace
