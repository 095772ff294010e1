// The file selector over real directories and archives, with the demo
// host's fakes: listing, entering and leaving levels, drives, every action
// of a choice as the fake player and the host record it, and archive
// members from real and hostile listings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoPluginTest.h"
#include "engine/song/Song.h"
#include "platform/archive/ArchiveReader.h"
#include "player/archive/ArchiveFixtures.h"
#include "player/audio/SongLoad.h"
#include "player/commandqueue/PlayerCommandQueue.h"
#include "player/demo/HostServices.h"
#include "plugins/demos/browsel/FileSelector.h"
#include "plugins/demos/browsel/SelectorHost.h"
#include "support/HostTextRecorder.h"
#include "support/Scratch.h"

namespace {

// Returns the working directory, or an empty string when getcwd fails. The tests compare it before
// and after listing to show that the selector reads and probes without changing directory.
std::string Cwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// A bench with a status line below the frame's other rows and with the selector's two globals
// pointing at this bench's host table and command queue. The destructor clears both globals so
// that no pointer into this bench outlives it.
struct SelectorBench : demos::Bench {
  SelectorBench() {
    // The status line is placed at y 470 in the 480-row frame; Status() finds the error messages
    // it draws.
    status = Put(Load("statusline"), 0, 470);
    selector::Host = &HostCallBacks();
    selector::Queue = selector::Host->GetCommandQueue();
    h.Frame();
  }
  ~SelectorBench() {
    selector::Host = nullptr;
    selector::Queue = nullptr;
  }
  static std::vector<std::string> Names(const FileSelector& s) {
    std::vector<std::string> out;
    for (const FileItem& i : s.Items()) out.push_back(i.name);
    return out;
  }
  // Puts the cursor on the first item with that name. A missing name makes the ASSERT return from
  // this helper only, so the calling test goes on with the cursor unchanged.
  static void Select(FileSelector& s, const std::string& name) {
    const auto& items = s.Items();
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const FileItem& i) { return i.name == name; });
    ASSERT_NE(it, items.end()) << name;
    s.cursor = int32_t(it - items.begin());
  }
  // The status line's text after a frame.
  bool Status(const std::string& text) {
    texts.Clear();
    h.Frame();
    return texts.Has(text);
  }
  // Sets the fake window's Control state; the selector reads it when it handles a key to pick the
  // Ctrl form of an action.
  void Ctrl(bool down) { h.window.SetKey(VK_CONTROL, down); }

  tolvtest::HostTextRecorder texts;
  int32_t status = -1;
};

// A FIFO, a dangling link, a name with a line feed and a file of a kind not listed are all left
// out. Links to a file or a directory are listed as what they point to. ".." comes first, then
// directories, then files, each group ordered without regard to case (alpha before Beta).
TEST(BrowselNavigation, ListsRegularFilesAndDirectoriesOnly) {
  SelectorBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  tolvtest::WriteBytes(root + "/mod.song", "song");
  tolvtest::WriteBytes(root + "/x.txt", "text");
  tolvtest::WriteBytes(root + "/bad\nname.txt", "lf");
  tolvtest::WriteBytes(root + "/photo.jpg", "no");
  ASSERT_EQ(mkfifo((root + "/mod.fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((root + "/Beta").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/alpha").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/folder.zip").c_str(), 0700), 0);
  ASSERT_EQ(symlink((root + "/x.txt").c_str(), (root + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink((root + "/alpha").c_str(), (root + "/linkdir").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere", (root + "/dangling.txt").c_str()), 0);
  const std::string before = Cwd();
  FileSelector s;
  s.ReadDirectory(root + "/");
  EXPECT_EQ(SelectorBench::Names(s), (std::vector<std::string>{"..", "alpha", "Beta", "folder.zip", "linkdir",
                                                               "link.txt", "mod.song", "x.txt"}));
  // Item 3 is folder.zip, a directory whose name ends like an archive.
  EXPECT_EQ(s.Items()[3].flags, 0u);  // a directory of no kind, whatever its name
  // The probe never opens the FIFO (it is not listed) and reads the rest.
  while (s.ProbeSlice(GetTickCount(), 50)) {
  }
  EXPECT_EQ(s.Items()[6].title, "song");
  EXPECT_EQ(s.Items()[7].title, "text");
  EXPECT_EQ(Cwd(), before);
}

TEST(BrowselNavigation, EnterParentRootAndHistory) {
  SelectorBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  for (const char* d : {"/a", "/b", "/c", "/c/inner"}) ASSERT_EQ(mkdir((root + d).c_str(), 0700), 0);
  tolvtest::WriteBytes(root + "/c/inner/mod.deep", "x");
  const std::string before = Cwd();
  tolvtest::InDirectory in(root);
  FileSelector s;
  // Before the first listing the count is -1, not 0.
  EXPECT_EQ(s.ItemCount(), -1);
  s.Proc(DemoMsgDraw, 0, 0);  // the first draw lists the working directory
  EXPECT_EQ(s.Directory(), root + "/");
  SelectorBench::Select(s, "c");
  const int32_t atC = s.cursor;
  // Return on a directory enters it and puts the cursor on item 0; Space enters as well.
  EXPECT_EQ(s.Key(VK_RETURN), 1);
  EXPECT_EQ(s.Directory(), root + "/c/");
  EXPECT_EQ(s.cursor, 0);
  SelectorBench::Select(s, "inner");
  s.Key(VK_SPACE);
  EXPECT_EQ(s.Directory(), root + "/c/inner/");
  EXPECT_EQ(SelectorBench::Names(s), (std::vector<std::string>{"..", "mod.deep"}));
  s.Key(VK_BACK);
  EXPECT_EQ(s.Directory(), root + "/c/");
  s.cursor = 0;  // ".." acts as Backspace
  s.Key(VK_RETURN);
  EXPECT_EQ(s.Directory(), root + "/");
  // Going up restores the cursor to the directory just left, from the history.
  EXPECT_EQ(s.cursor, atC);
  // VK_OEM_5 goes to the root, which lists no "..".
  s.Key(VK_OEM_5);
  EXPECT_EQ(s.Directory(), "/");
  const std::vector<std::string> names = SelectorBench::Names(s);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  EXPECT_EQ(Cwd(), root);
  (void)before;
}

TEST(BrowselNavigation, ThreeHundredLevelsDownAndBack) {
  SelectorBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  std::string dir = root;
  for (int i = 0; i < 300; ++i) {
    dir += "/d";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << i;
  }
  FileSelector s;
  s.ReadDirectory(root + "/");
  for (int i = 0; i < 300; ++i) {
    SelectorBench::Select(s, "d");
    s.Key(VK_RETURN);
    // The depth never exceeds HistorySize - 1, however deep the walk goes; after 300 levels it
    // stops at 255.
    EXPECT_LE(s.historyDepth, FileSelector::HistorySize - 1);
  }
  EXPECT_EQ(s.Directory(), dir + "/");
  EXPECT_EQ(s.historyDepth, 255);
  for (int i = 0; i < 300; ++i) s.Key(VK_BACK);
  // Backspace keeps climbing after the history is spent; the directory reached still begins with
  // root.
  EXPECT_EQ(s.Directory().substr(0, root.size()), root.substr(0, root.size()));
  EXPECT_EQ(s.historyDepth, 0);
}

// The start drive is C (3). A move tries each letter in turn and, when none exists, stops on the
// last letter in that direction with ModeNoDrive set and no list. From C, left fails at B and A
// and stops at 1; right from C fails at D to Z and stops at 26.
TEST(BrowselNavigation, DrivesBesideTheStartDriveAreDisabled) {
  SelectorBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  FileSelector s;
  s.ReadDirectory(root + "/");
  s.Key(VK_LEFT);  // B and A do not exist
  EXPECT_EQ(s.drive, 1);
  EXPECT_TRUE(s.mode & FileSelector::ModeNoDrive);
  EXPECT_EQ(s.ItemCount(), -1);
  EXPECT_EQ(s.PathLine(), "A:\\");
  b.texts.Clear();
  // A surface over ::Frame's pixels and row offsets, so the draw reaches the recorder and the
  // frame.
  DemoSurface surface = {0, ::Frame.pixels, const_cast<int32_t*>(::Frame.Rows())};
  s.Proc(DemoMsgDraw, reinterpret_cast<intptr_t>(&surface), 0);
  EXPECT_TRUE(b.texts.Has("DISABLE"));
  EXPECT_TRUE(b.texts.Has("A DRIVE"));
  s.Key(VK_LEFT);
  EXPECT_EQ(s.drive, 1);
  s.Key(VK_RIGHT);  // B fails, C is the start
  EXPECT_EQ(s.drive, 3);
  EXPECT_FALSE(s.mode & FileSelector::ModeNoDrive);
  EXPECT_EQ(s.Directory(), root + "/");
  s.Key(VK_RIGHT);
  EXPECT_EQ(s.drive, 26);
  b.texts.Clear();
  s.Proc(DemoMsgDraw, reinterpret_cast<intptr_t>(&surface), 0);
  EXPECT_TRUE(b.texts.Has("Z DRIVE"));
}

// The numbers asserted here fit a seven-row window kept centred on the cursor and held inside the
// list. Cursor 50 gives top 50 - 3 = 47. Cursor 98 would centre at 95 but is held to 100 - 7 = 93.
// PageDown from 98 stops at the last item (99).
TEST(BrowselNavigation, CursorAndTopArithmetic) {
  SelectorBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  for (int i = 0; i < 99; ++i) tolvtest::WriteBytes(root + "/mod." + std::to_string(1000 + i), "");
  FileSelector s;
  s.ReadDirectory(root + "/");
  ASSERT_EQ(s.ItemCount(), 100);
  s.cursor = 49;
  s.Key(VK_DOWN);
  EXPECT_EQ(s.cursor, 50);
  EXPECT_EQ(s.top, 47);
  s.cursor = 97;
  s.Key(VK_DOWN);
  EXPECT_EQ(s.top, 93);
  s.Key(VK_NEXT);
  EXPECT_EQ(s.cursor, 99);
  s.cursor = 3;
  s.Key(VK_PRIOR);
  EXPECT_EQ(s.cursor, 0);
  EXPECT_EQ(s.top, 0);
  // A key the selector does not handle answers 0.
  EXPECT_EQ(s.Key('Q'), 0);
  // A click in the names picks the row under the mouse and chooses it.
  s.cursor = 10;
  s.Key(VK_DOWN);
  s.Key(VK_UP);
  s.top = 10;
  // The click position comes from the last WM_MOUSEMOVE. With 12-pixel rows under an 8-pixel
  // header, y 40 is row (40 - 8) / 12 = 2, so item top + 2 = 12 is opened.
  s.Proc(WM_MOUSEMOVE, 0, PackWords(50, 40));
  b.h.player.Clear();
  s.Proc(WM_LBUTTONDOWN, MK_LBUTTON, PackWords(50, 40));
  s.Proc(WM_LBUTTONUP, 0, PackWords(50, 40));
  EXPECT_EQ(b.h.player.calls, (std::vector<std::string>{"Open " + root + "/" + s.Items()[12].name + " 257"}));
  // Outside the names a click moves down; held, it repeats every 50 ms.
  s.Proc(WM_MOUSEMOVE, 0, PackWords(200, 40));
  const int32_t at = s.cursor;
  s.Proc(WM_LBUTTONDOWN, MK_LBUTTON, PackWords(200, 40));
  EXPECT_EQ(s.cursor, at + 1);
  tolvtest::FakeWindowHost::SetTicks(GetTickCount() + 20);
  s.Proc(DemoMsgDraw, 0, 0);
  EXPECT_EQ(s.cursor, at + 1);
  tolvtest::FakeWindowHost::SetTicks(GetTickCount() + 40);
  s.Proc(DemoMsgDraw, 0, 0);
  EXPECT_EQ(s.cursor, at + 2);
  s.Proc(WM_LBUTTONUP, 0, 0);
  tolvtest::FakeWindowHost::SetTicks(GetTickCount() + 60);
  s.Proc(DemoMsgDraw, 0, 0);
  EXPECT_EQ(s.cursor, at + 2);
  // A click below the last row is no entry.
  const std::string few = tolvtest::ScratchDir("browsel-few");
  tolvtest::WriteBytes(few + "/mod.one", "");
  s.ReadDirectory(few + "/");
  s.Key(VK_UP);
  s.Proc(WM_MOUSEMOVE, 0, PackWords(10, 8 + 12 * 5));
  b.h.player.Clear();
  // The lParam is 0: the row is still taken from the move to y 8 + 12 * 5, row 5, which is past
  // the last item.
  s.Proc(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(b.h.player.Count("Open"), 0);
  EXPECT_EQ(s.cursor, 1);
}

// A name with a byte that begins no Shift-JIS character shows that byte
// as '?' and every byte after it, in the FILE NAME and TITLE columns.
TEST(BrowselNavigation, ANameWithAByteThatBeginsNoCharacterShowsEveryOtherByte) {
  SelectorBench b;
  const std::string d = tolvtest::ScratchDir("browsel") + "/";
  // The file holds only 0x01 bytes, and the title asserted is the shown name.
  tolvtest::WriteBytes(d + "bad\xffname.hsp", std::string(200, '\x01'));
  FileSelector s;
  s.ReadDirectory(d);
  while (s.ProbeSlice(GetTickCount(), 50)) {
  }
  SelectorBench::Select(s, "bad\xffname.hsp");
  const FileItem& item = s.Items()[size_t(s.cursor)];
  EXPECT_EQ(item.shownName, "bad?name.hsp");
  EXPECT_EQ(item.title, "bad?name.hsp");
}

TEST(BrowselNavigation, EveryActionOfAChoice) {
  SelectorBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  const std::string d = root + "/";
  for (const char* name :
       {"a.demoplug", "a.efctplug", "a.hsp", "a.skin", "a.txt", "a.hpl", "a.htx", "mod.song"})
    tolvtest::WriteBytes(d + name, "line one\nline two\n");
  FileSelector s;
  s.ReadDirectory(d);
  // Selects name, clears the fake player's record and holds Ctrl as asked. Every choice must
  // answer 1. The lambda returns what the player recorded; the command numbers are compared as
  // recorded.
  auto choose = [&](const char* name, int32_t key = VK_RETURN, bool ctrl = false) {
    SelectorBench::Select(s, name);
    b.h.player.Clear();
    b.Ctrl(ctrl);
    EXPECT_EQ(s.Key(key), 1);
    b.Ctrl(false);
    return b.h.player.calls;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(choose("mod.song"), (V{"Open " + d + "mod.song 257"}));
  EXPECT_EQ(choose("mod.song", VK_RETURN, true), (V{"PlayListCommand 20 " + d + "mod.song 0"}));
  EXPECT_EQ(s.Items()[size_t(s.cursor)].name, "mod.song");  // the last entry: the cursor stays
  SelectorBench::Select(s, "a.txt");
  b.Ctrl(true);
  s.Key(VK_RETURN);
  b.Ctrl(false);
  EXPECT_TRUE(s.mode & FileSelector::ModeText);  // text is shown with or without Ctrl
  EXPECT_EQ(s.viewer.LineCount(), 2);
  EXPECT_EQ(s.Proc(WM_KEYDOWN, VK_TAB, 0), 1);
  EXPECT_FALSE(s.mode & FileSelector::ModeText);
  // A playlist file gives two commands; its flag follows Ctrl: 0 without it, 1 with it.
  EXPECT_EQ(choose("a.hpl"), (V{"PlayListCommand 32 " + d + "a.hpl 0", "PlayListCommand 8 (null) 0"}));
  EXPECT_EQ(choose("a.hpl", VK_RETURN, true),
            (V{"PlayListCommand 32 " + d + "a.hpl 1", "PlayListCommand 8 (null) 0"}));
  EXPECT_EQ(choose("a.hpl", VK_INSERT, true), (V{"PlayListCommand 33 " + d + "a.hpl 0"}));
  // Ctrl+Insert on a file that is not a playlist names halvoran.hpl in the listed directory, with
  // flag 1. Insert without Ctrl records nothing.
  EXPECT_EQ(choose("mod.song", VK_INSERT, true), (V{"PlayListCommand 33 " + d + "halvoran.hpl 1"}));
  EXPECT_EQ(choose("mod.song", VK_INSERT, false), V{});
  EXPECT_EQ(choose("mod.song", VK_DELETE), (V{"PlayListCommand 16 (null) 0"}));

  // A skin is not opened at once: the manager keeps its path as a deferred open.
  choose("a.skin");
  EXPECT_TRUE(b.h.manager.DeferredOpenPending());
  EXPECT_EQ(b.h.manager.TakeDeferredOpen(), d + "a.skin");
  choose("a.efctplug");
  // An effect reaches the player only as one queued command.
  EXPECT_EQ(b.h.player.queue.Pending(), 1);
  EXPECT_EQ(choose("a.htx"), V{});  // no texture demo placed
  choose("a.hsp");
  b.texts.Clear();
  choose("a.demoplug");  // not a library
  EXPECT_TRUE(b.Status("Load Demoplugin Error!"));
}

// Host entries that record what reaches them.
struct RecordingTable {
  static inline std::vector<std::string> calls;
  static inline int32_t playAnswer = 0;
  static inline int32_t playListAnswer = 1;
  RecordingTable() {
    calls.clear();
    table.PlayListCommand = [](int32_t command, const char* path, int32_t flag) {
      calls.push_back("PlayListCommand " + std::to_string(command) + " " + (path ? path : "(null)") + " " +
                      std::to_string(flag));
      return playListAnswer;
    };
    table.PlayFile = [](const char* path, int32_t format) {
      calls.push_back("PlayFile " + std::string(path) + " " + std::to_string(format));
      return playAnswer;
    };
    table.GetDemo = [](int32_t index) {
      calls.push_back("GetDemo " + std::to_string(index));
      // Index 2 answers a marker pointer that is never dereferenced; SendDemoMessage below knows
      // it and records the texture path, and flag 1 means the message was DemoMsgLoadTexture.
      // Other indexes and instances go to the real host.
      return index == 2 ? reinterpret_cast<CDemoInstance*>(0x1230) : HostCallBacks().GetDemo(index);
    };
    table.SendDemoMessage = [](CDemoInstance* instance, int32_t message, intptr_t a, intptr_t b) -> intptr_t {
      if (instance != reinterpret_cast<CDemoInstance*>(0x1230))
        return HostCallBacks().SendDemoMessage(instance, message, a, b);
      calls.push_back("Texture " + std::string(reinterpret_cast<const char*>(a)) + " " +
                      std::to_string(message == DemoMsgLoadTexture));
      return 0;
    };
    table.ReplaceAttachment = [](int32_t slot, const char* path) {
      calls.push_back("ReplaceAttachment " + std::to_string(slot) + " " + path);
      return 0;
    };
    selector::Host = &table;
  }
  ~RecordingTable() { selector::Host = &HostCallBacks(); }
  // A copy of the host's table made before the constructor body runs, so entries the body does not
  // replace act as they do in the host.
  CallBackTable table = HostCallBacks();
};

TEST(BrowselNavigation, ActionsOnTheirHostEntries) {
  SelectorBench b;
  const std::string d = tolvtest::ScratchDir("browsel") + "/";
  for (const char* name : {"a.htx", "a.hsp", "mod.song"}) tolvtest::WriteBytes(d + name, "x");
  RecordingTable t;
  FileSelector s;
  s.ReadDirectory(d);
  using V = std::vector<std::string>;
  auto choose = [&](const char* name) {
    SelectorBench::Select(s, name);
    RecordingTable::calls.clear();
    s.Key(VK_RETURN);
    return RecordingTable::calls;
  };
  EXPECT_EQ(choose("a.htx"), (V{"GetDemo 2", "Texture " + d + "a.htx 1"}));
  EXPECT_EQ(choose("a.hsp"), (V{"ReplaceAttachment 0 " + d + "a.hsp"}));
  EXPECT_EQ(choose("mod.song"), (V{"PlayFile " + d + "mod.song 257"}));
  // PlayFile answering 0 shows no error; answering 1 shows "Load Song Error!".
  EXPECT_FALSE(b.Status("Load Song Error!"));
  RecordingTable::playAnswer = 1;
  choose("mod.song");
  RecordingTable::playAnswer = 0;
  EXPECT_TRUE(b.Status("Load Song Error!"));
}

// A playlist entry the player does not add (a name too long for the file)
// and a save that writes nothing show on the status line; the player says
// why on standard error.
TEST(BrowselNavigation, APlayListCommandThatFailsSaysSoOnTheStatusLine) {
  // A new bench and selector for each answer, so an error message from one run cannot show in the
  // next.
  const std::string d = tolvtest::ScratchDir("browsel") + "/";
  for (const char* name : {"a.hpl", "mod.song"}) tolvtest::WriteBytes(d + name, "x\n");
  const struct {
    const char* name;
    int32_t key;
    int32_t command;
    const char* status;
  } cases[] = {
      {"mod.song", VK_RETURN, 20, "PlayList Add Error!"},
      {"mod.song", VK_INSERT, 33, "PlayList Save Error!"},
      {"a.hpl", VK_INSERT, 33, "PlayList Save Error!"},
  };
  for (const auto& c : cases) {
    for (int32_t answer : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.key) + " answered " + std::to_string(answer));
      SelectorBench b;
      RecordingTable t;
      RecordingTable::playListAnswer = answer;
      FileSelector s;
      s.ReadDirectory(d);
      SelectorBench::Select(s, c.name);
      b.Ctrl(true);
      s.Key(c.key);
      b.Ctrl(false);
      // The answer is set back to 1 at once because the static outlives this test.
      RecordingTable::playListAnswer = 1;
      ASSERT_FALSE(RecordingTable::calls.empty());
      // rfind(prefix, 0) == 0 tests that the first recorded call starts with that command number.
      EXPECT_EQ(RecordingTable::calls[0].rfind("PlayListCommand " + std::to_string(c.command) + " ", 0), 0u);
      EXPECT_EQ(b.Status(c.status), answer == 0);
    }
  }
}

TEST(BrowselNavigation, TabShowsTheDocumentAndPathsTooLongAreNotCut) {
  SelectorBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  tolvtest::WriteBytes(root + "/mod.tune", "tune");
  tolvtest::WriteBytes(root + "/mod.TXT", "doc line\n");
  // A skin whose path is too long for the deferred open.
  std::string deep = root;
  // Adds 31-character levels until the path is at least 300 long; a skin there must not become a
  // deferred open.
  while (deep.size() < 300) {
    deep += "/dddddddddddddddddddddddddddddd";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  tolvtest::WriteBytes(deep + "/long.skin", ".title x\n");
  FileSelector s;
  s.ReadDirectory(root + "/");
  while (s.ProbeSlice(GetTickCount(), 50)) {
  }
  SelectorBench::Select(s, "mod.tune");
  // After the probe, mod.tune has ItemDocument, and Tab shows mod.TXT's first line.
  EXPECT_TRUE(s.Items()[size_t(s.cursor)].flags & ItemDocument);
  s.Key(VK_TAB);
  EXPECT_TRUE(s.mode & FileSelector::ModeText);
  EXPECT_STREQ(s.viewer.Line(0), "doc line");
  // A double click leaves the text view as well as Tab does.
  s.Proc(WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_FALSE(s.mode & FileSelector::ModeText);

  s.ReadDirectory(deep + "/");
  SelectorBench::Select(s, "long.skin");
  s.Key(VK_RETURN);
  EXPECT_FALSE(b.h.manager.DeferredOpenPending());
}

// A binding of the test's own that lists whatever names it is given.
struct FakeBinding : CArchiver {
  int32_t Load() override { return loaded = 1; }
  static inline std::vector<std::string> names;
  static inline size_t next = 0;
  static int32_t Fill(ArchiverInfo* info) {
    if (next >= names.size()) return ArchiverNoMore;
    std::memset(info, 0, sizeof *info);
    // The field is zeroed first, so a shorter name ends with a zero; a name longer than fileName
    // is cut to the field's size.
    std::memcpy(info->fileName, names[next].data(), std::min(names[next].size(), sizeof info->fileName));
    info->originalSize = 10;
    ++next;
    return ArchiverFound;
  }
  FakeBinding() {
    loaded = 1;
    openArchive = [](void*, const char*, uint32_t) -> ArchiveHandle { return 1; };
    findFirst = [](ArchiveHandle, const char*, ArchiverInfo* info) {
      next = 0;
      return Fill(info);
    };
    findNext = [](ArchiveHandle, ArchiverInfo* info) { return Fill(info); };
    closeArchive = [](ArchiveHandle) { return 0; };
  }
};

// A parent step, an absolute path, a line feed, a drive letter, a name of 300 characters and a
// climb out through a subdirectory. A plain subdirectory path, "sub/mod.fine2", is listed.
const std::vector<std::string> HostileNames = {
    "../mod.up", "/mod.abs", "mod.a\nb", "C:\\mod.drive", "mod." + std::string(296, 'a'), "x/../../mod.y"};

TEST(BrowselArchives, HostileNamesFromABindingAreNeverListed) {
  SelectorBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  tolvtest::WriteBytes(root + "/pack.lzh", "-lh0-");
  // Static because the GetArchiver entry below is a captureless lambda and must reach them.
  static FakeBinding binding;
  static std::vector<int32_t> kinds;
  kinds.clear();
  FakeBinding::names = HostileNames;
  FakeBinding::names.push_back("mod.fine");
  FakeBinding::names.push_back("sub/mod.fine2");
  CallBackTable table = HostCallBacks();
  table.GetArchiver = [](int32_t kind) -> CArchiver* {
    kinds.push_back(kind);
    return &binding;
  };
  selector::Host = &table;
  FileSelector s;
  s.ReadDirectory(root + "/");
  SelectorBench::Select(s, "pack.lzh");
  s.Key(VK_RETURN);
  EXPECT_TRUE(s.InArchive());
  EXPECT_EQ(SelectorBench::Names(s), (std::vector<std::string>{"..", "mod.fine", "sub/mod.fine2"}));
  // Archive members are listed without being opened, so nothing is left to probe.
  EXPECT_FALSE(s.NeedsProbe());
  // Ctrl+Insert lists the same archive again, through the same binding.
  SelectorBench::Select(s, "mod.fine");
  b.Ctrl(true);
  s.Key(VK_INSERT);
  b.Ctrl(false);
  EXPECT_EQ(SelectorBench::Names(s), (std::vector<std::string>{"..", "mod.fine", "sub/mod.fine2"}));
  // Each listing asks the host for a binding of the same kind.
  EXPECT_EQ(kinds, (std::vector<int32_t>{ArchiverLha, ArchiverLha}));
  s.Key(VK_BACK);
  EXPECT_FALSE(s.InArchive());
  EXPECT_EQ(s.Directory(), root + "/");
  // The global is set back by hand, as no RecordingTable owns it here.
  selector::Host = &HostCallBacks();
}

// Gives the manager real archive bindings and the host a private temp folder under the scratch
// directory. The destructor undoes both in reverse. The tests append file names directly to
// privateDir.
struct ArchiveBench : SelectorBench {
  ArchiveBench() {
    h.manager.SetArchivers(&archivers);
    privateDir = CreateTempFolder(tolvtest::ScratchDir("browsel-private").c_str());
    SetHostTempDirectory(privateDir.c_str());
  }
  ~ArchiveBench() {
    SetHostTempDirectory("/tmp/");
    RemoveTempFolder();
    h.manager.SetArchivers(nullptr);
  }
  const CArchiverBindings archivers{LibarchiveSystem()};
  std::string privateDir;
};

// An effect chosen in the selector reaches the song as the player binds
// it, through the command queue at the next frame: opened where it lies,
// in a folder or extracted from an archive (and kept there for the songs
// after), and a choice that does not load is said on the status line.
TEST(BrowselArchives, AnEffectChosenIsBoundFromItsFolderOrArchiveOrTheStatusLineSaysItFailed) {
  ArchiveBench b;
  CSong song;
  // A player that binds the effect to this song when the queued command runs and shows that song
  // to the selector.
  struct SongTarget final : CNeutralPlayerControl, CNeutralPlayerView {
    explicit SongTarget(CSong& s) : song(s) {}
    int32_t SetEffect(const char* name) override { return BindChosenEffect(&song, name); }
    CSong* GetCurrentSong() const override { return &song; }
    CSong& song;
  } target{song};
  b.h.player.queue.Init({.control = &target, .view = &target});
  const std::string d = tolvtest::ScratchDir("browsel") + "/";
  const std::string library = tolvtest::ReadBytes(tolvtest::BinDir() + "/echofold.efctplug");
  tolvtest::WriteBytes(d + "fold_copy.efctplug", library);
  tolvtest::WriteBytes(d + "broken.efctplug", "not a library");
  archivetest::WriteFile(d + "effects.zip", archivetest::ZipBytes({{"zipped_fold.efctplug", library, 0, 0}}));
  FileSelector s;
  s.ReadDirectory(d);
  // The command runs after a frame's drawing; the next frame shows what
  // became of it.
  auto choose = [&](const char* name) {
    SelectorBench::Select(s, name);
    s.Key(VK_RETURN);
    b.h.Frame();
    return !b.Status("Load Effectplugin Error!");
  };
  EXPECT_TRUE(choose("fold_copy.efctplug"));
  EXPECT_TRUE(target.song.MasterSlot().IsBound());
  EXPECT_STREQ(target.song.MasterEffect().fileName, "fold_copy.efctplug");
  EXPECT_FALSE(choose("broken.efctplug"));
  // A failed choice leaves the master slot unbound; the effect bound before is not kept.
  EXPECT_FALSE(target.song.MasterSlot().IsBound());
  // Past the message's four seconds.
  b.h.Frame(5000);
  b.h.Frame(5000);
  SelectorBench::Select(s, "effects.zip");
  s.Key(VK_RETURN);
  ASSERT_TRUE(s.InArchive());
  EXPECT_TRUE(choose("zipped_fold.efctplug"));
  EXPECT_STREQ(target.song.MasterEffect().fileName, "zipped_fold.efctplug");
  EXPECT_TRUE(IsRegularFile(b.privateDir + "zipped_fold.efctplug")) << "kept for the songs loaded later";
  // The queue is emptied before target, declared after the bench, is destroyed, so it points at
  // nothing that is gone.
  b.h.player.queue.Init({});
}

TEST(BrowselArchives, MembersPlayAddAndLoadFromAZip) {
  ArchiveBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  std::vector<archivetest::ZipEntry> entries = {{"mod.tune", "M.K. song", 0, 0},
                                                {"look.skin", ".title Zipped\n", 0, 0},
                                                {"inner.zip", "PK\x03\x04", 0, 0}};
  for (const std::string& name : HostileNames) entries.push_back({name, "bad", 0, 0});
  archivetest::WriteFile(root + "/pack.zip", archivetest::ZipBytes(entries));
  // A snapshot of the directory; the end of the test checks that nothing was made or deleted
  // outside the private folder.
  const auto before = archivetest::Tree(root);
  FileSelector s;
  s.ReadDirectory(root + "/");
  SelectorBench::Select(s, "pack.zip");
  s.Key(VK_RETURN);
  ASSERT_TRUE(s.InArchive());
  // The hostile names are dropped, and the rest sorted as in a directory.
  EXPECT_EQ(SelectorBench::Names(s), (std::vector<std::string>{"..", "inner.zip", "look.skin", "mod.tune"}));

  SelectorBench::Select(s, "mod.tune");
  b.h.player.Clear();
  s.Key(VK_RETURN);
  const std::string extracted = b.privateDir + "mod.tune";
  EXPECT_EQ(b.h.player.calls, (std::vector<std::string>{"Open " + extracted + " 257"}));
  // A played member is extracted to the private folder, opened there, and then deleted.
  EXPECT_FALSE(IsRegularFile(extracted));  // deleted after the action

  b.h.player.Clear();
  b.Ctrl(true);
  SelectorBench::Select(s, "mod.tune");
  s.Key(VK_RETURN);
  b.Ctrl(false);
  // A member added to the playlist is named as a line feed, the archive's path, a line feed and
  // the member's name, with nothing extracted.
  EXPECT_EQ(b.h.player.calls,
            (std::vector<std::string>{"PlayListCommand 20 \n" + root + "/pack.zip\nmod.tune 0"}));

  SelectorBench::Select(s, "look.skin");
  s.Key(VK_RETURN);
  EXPECT_EQ(b.h.manager.TakeDeferredOpen(), b.privateDir + "look.skin");
  EXPECT_TRUE(IsRegularFile(b.privateDir + "look.skin"));  // opened later: kept

  SelectorBench::Select(s, "inner.zip");
  s.Key(VK_RETURN);  // a member archive is not entered
  EXPECT_TRUE(s.InArchive());
  EXPECT_EQ(s.Items().size(), 4u);

  SelectorBench::Select(s, "mod.tune");
  b.h.player.Clear();
  b.Ctrl(true);
  s.Key(VK_INSERT);  // saves beside the archive and lists it again
  b.Ctrl(false);
  // The save goes beside the archive, and the archive is listed again with the same four items.
  EXPECT_EQ(b.h.player.calls, (std::vector<std::string>{"PlayListCommand 33 " + root + "/halvoran.hpl 1"}));
  EXPECT_TRUE(s.InArchive());
  EXPECT_EQ(s.Items().size(), 4u);
  EXPECT_EQ(archivetest::Tree(root), before);  // nothing made or deleted outside the private folder
}

TEST(BrowselArchives, AFailedExtractionPlaysAndDeletesNothing) {
  ArchiveBench b;
  const std::string root = tolvtest::ScratchDir("browsel");
  archivetest::WriteFile(root + "/pack.zip", archivetest::ZipBytes({{"mod.tune", "M.K.", 0, 0}}));
  // A file with the member's name is already in the private folder; a failed extraction must
  // neither open it nor delete it.
  tolvtest::WriteBytes(b.privateDir + "mod.tune", "unrelated");
  FileSelector s;
  s.ReadDirectory(root + "/");
  SelectorBench::Select(s, "pack.zip");
  s.Key(VK_RETURN);
  // The archive goes away after its listing.
  ASSERT_EQ(unlink((root + "/pack.zip").c_str()), 0);
  SelectorBench::Select(s, "mod.tune");
  b.h.player.Clear();
  s.Key(VK_RETURN);
  EXPECT_EQ(b.h.player.Count("Open"), 0);
  EXPECT_TRUE(IsRegularFile(b.privateDir + "mod.tune"));
  EXPECT_TRUE(b.Status("Load Song Error!"));
}

}  // namespace
