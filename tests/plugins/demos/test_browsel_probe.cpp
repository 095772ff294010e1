// The file selector's probe against loaders: the loader table and probe
// answers of a fake device (with a clock that a slow probe moves), corpus
// songs through the real readers, and the text viewer's scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CCommandQueue.h"
#include "CSoundDevice.h"
#include "HostExports.h"
#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "player/demo/HostServices.h"
#include "plugins/demos/browsel/FileProbe.h"
#include "plugins/demos/browsel/FileSelector.h"
#include "plugins/demos/browsel/SelectorHost.h"
#include "support/CorpusSongs.h"
#include "support/DemoHarness.h"
#include "support/HostTextRecorder.h"
#include "support/NeutralDevice.h"
#include "support/Scratch.h"

namespace {

// Loader lists and probe answers of the test's choosing; each probe moves
// the host clock by probeMs.
class FakeDevice : public tolvtest::NeutralDevice {
 public:
  // An index past the last list answers nullptr, which ends the selector's walk over the lists. At
  // most LoaderExtensionsBufferSize - 1 bytes of a list are copied into out.
  char* GetLoaderExtensions(char* out, int32_t i) override {
    if (i < 0 || size_t(i) >= lists.size()) return nullptr;
    std::strncpy(out, lists[size_t(i)].first.c_str(), LoaderExtensionsBufferSize - 1);
    return out;
  }
  // Answers the format id paired with the i-th extension list.
  int32_t GetLoaderFormat(int32_t i) override { return lists[size_t(i)].second; }
  // Every path handed over is recorded before the header check, so probed also lists files whose
  // header is rejected. The clock moves by probeMs on every call, which is what the slice test
  // measures. A "SONG" header gets channels 0x10009: 9 in the low 16 bits and 1 above them.
  int32_t ProbeFile(const uint8_t* header, LoaderFileInfo* info) override {
    probed.push_back(info->path);
    ticks += probeMs;
    tolvtest::FakeWindowHost::SetTicks(ticks);
    if (std::memcmp(header, "SONG", 4) != 0) return 0;
    info->formatId = 0x777;
    std::strcpy(info->title, "Probed title");
    info->channels = 0x10009;
    return 1;
  }
  // Each pair holds a newline-separated extension list and the format id reported for it.
  std::vector<std::pair<std::string, int32_t>> lists;
  std::vector<std::string> probed;
  uint32_t probeMs = 0;
  uint32_t ticks = 5000;
};

// Only GetLiveDevice matters here: it hands the selector whatever device points to. Post and
// PostSetEffect report success and do nothing.
class FakeQueue : public CCommandQueue {
 public:
  CPlayer* GetPlayer() override { return nullptr; }
  CSong* GetSong() override { return nullptr; }
  ILiveDevice* GetLiveDevice() override { return device; }
  IRecordDevice* GetRecordDevice() override { return nullptr; }
  int32_t Post(int32_t, intptr_t, intptr_t) override { return 1; }
  int32_t PostSetEffect(const char*) override { return 1; }
  ILiveDevice* device = nullptr;
};

// Points the selector's Host and Queue globals at the harness callbacks and at this bench's fake
// queue, and starts the fake clock at the device's tick count. The destructor clears both globals,
// so no later test reaches this bench's members through them.
struct ProbeBench {
  ProbeBench() {
    queue.device = &device;
    selector::Host = &HostCallBacks();
    selector::Queue = &queue;
    tolvtest::FakeWindowHost::SetTicks(device.ticks);
  }
  ~ProbeBench() {
    selector::Host = nullptr;
    selector::Queue = nullptr;
  }
  tolvtest::DemoHarness h;
  FakeDevice device;
  FakeQueue queue;
};

// Two lists are given: "tun\nsng" with 0x777 and "SNG" with 0x888. c.other matches neither, so it
// never becomes an item. b.tun's header is not "SONG", so the device rejects it. b.tun then keeps
// the format of the list that classified it and keeps its name as the title.
TEST(BrowselProbe, LoaderListsAndAnswersOfTheLiveDevice) {
  ProbeBench b;
  b.device.lists = {{"tun\nsng", 0x777}, {"SNG", 0x888}};
  const std::string root = tolvtest::ScratchDir("browsel");
  tolvtest::WriteBytes(root + "/a.SNG", "SONG data");
  tolvtest::WriteBytes(root + "/b.tun", "not one");
  tolvtest::WriteBytes(root + "/c.other", "SONG");
  FileSelector s;
  EXPECT_EQ(s.loaders.count, 2);
  s.ReadDirectory(root + "/");
  ASSERT_EQ(s.ItemCount(), 3);  // "..", a.SNG, b.tun
  // The budget is far larger than any probe takes, and the loop runs until ProbeSlice reports
  // nothing left. Every listed file is probed; ".." never is.
  while (s.ProbeSlice(GetTickCount(), 1000000)) {
  }
  const FileItem& a = s.Items()[1];
  EXPECT_EQ(a.name, "a.SNG");
  EXPECT_EQ(a.formatId, 0x777);
  EXPECT_EQ(a.title, "Probed title");
  EXPECT_EQ(a.channels, 9);  // the low 16 bits
  const FileItem& t = s.Items()[2];
  EXPECT_EQ(t.formatId, 0x777);
  EXPECT_EQ(t.title, "b.tun");
  EXPECT_EQ(b.device.probed, (std::vector<std::string>{root + "/a.SNG", root + "/b.tun"}));
}

// Each probe moves the clock 20 ms against a 50 ms budget. A slice stops only after the entry
// whose probe passes the budget, so three entries are probed per slice.
TEST(BrowselProbe, ASliceEndsAfterTheEntryThatPasses50Ms) {
  ProbeBench b;
  b.device.lists = {{"sng", 0x777}};
  b.device.probeMs = 20;
  const std::string root = tolvtest::ScratchDir("browsel");
  for (int i = 0; i < 10; ++i) tolvtest::WriteBytes(root + "/" + std::to_string(i) + ".sng", "SONG");
  FileSelector s;
  s.ReadDirectory(root + "/");
  EXPECT_TRUE(s.NeedsProbe());
  // 20, 40, then 60 ms: the third entry ends the slice.
  EXPECT_TRUE(s.ProbeSlice(GetTickCount(), 50));
  EXPECT_EQ(b.device.probed.size(), 3u);
  // scanDone counts the ".." row as well as the three probed files.
  EXPECT_EQ(s.scanDone, 4);  // with ".."
  EXPECT_TRUE(s.ProbeSlice(GetTickCount(), 50));
  EXPECT_EQ(b.device.probed.size(), 6u);
  // The keys move the probe to the rows near the cursor.
  s.cursor = 8;
  s.Key(VK_DOWN);
  EXPECT_EQ(s.scanPosition, 9 - s.visibleRows);
  // The four entries not yet probed are taken in the slices that follow, which leaves nothing to
  // probe.
  while (s.ProbeSlice(GetTickCount(), 50)) {
  }
  EXPECT_EQ(b.device.probed.size(), 10u);
  EXPECT_FALSE(s.NeedsProbe());
  // A path too long for the loaders' record is not handed to them.
  std::string deep = root;
  // Each level adds 42 characters, and levels are added until the path reaches 260 characters. The
  // count staying at 10 shows x.sng was skipped, and its title falls back to its name.
  while (deep.size() < 260) {
    deep += "/ddddddddddddddddddddddddddddddddddddddddd";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  tolvtest::WriteBytes(deep + "/x.sng", "SONG");
  s.ReadDirectory(deep + "/");
  while (s.ProbeSlice(GetTickCount(), 1000000)) {
  }
  EXPECT_EQ(b.device.probed.size(), 10u);
  EXPECT_EQ(s.Items()[1].title, "x.sng");
}

// Five extensions are bound to the real reader modules. The song's live device is what the queue
// hands to the selector, so the selector's loader table comes from those readers (count 5).
TEST(BrowselProbe, CorpusSongsGetTheTitlesAndChannelsTheirReadersGive) {
  const std::vector<std::string> songs = tolvtest::CorpusSongs();
  if (songs.empty()) GTEST_SKIP() << "no corpus";
  CLoaderList loaders;
  for (const auto& [key, module] : std::vector<std::pair<const char*, const char*>>{
           {"mod", "loadmod"}, {"s3m", "loads3m"}, {"xm", "loadxm"}, {"it", "loadit"}, {"mid", "loadmid"}})
    ASSERT_EQ(loaders.AddExtension(key, module), 1);
  CSong song;
  song.SetServices(loaders.Services());
  tolvtest::DemoHarness h;
  FakeQueue queue;
  queue.device = song.liveDevice;
  selector::Host = &HostCallBacks();
  selector::Queue = &queue;
  const std::string root = tolvtest::ScratchDir("browsel");
  std::vector<std::string> names;
  // The step is a twelfth of the corpus, at least 1. For example, 30 songs give a step of 2 and
  // copy 15 files.
  for (size_t i = 0; i < songs.size(); i += std::max<size_t>(1, songs.size() / 12)) {
    const std::string name = std::filesystem::path(songs[i]).filename().string();
    std::filesystem::copy_file(songs[i], root + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
    names.push_back(name);
  }
  FileSelector s;
  EXPECT_EQ(s.loaders.count, 5);
  s.ReadDirectory(root + "/");
  while (s.ProbeSlice(GetTickCount(), 1000000)) {
  }
  // Each file is probed again directly through the loader list, using the same header and path.
  // Files the readers reject are skipped. The selector's format, title and low 16 channel bits
  // must match the readers' answers.
  int probed = 0;
  for (const FileItem& item : s.Items()) {
    if (item.IsDirectory()) continue;
    uint8_t header[ProbeHeaderBytes + 1];
    ASSERT_TRUE(ReadProbeHeader((root + "/" + item.name).c_str(), header));
    LoaderFileInfo info = {};
    std::strncpy(info.path, (root + "/" + item.name).c_str(), sizeof info.path - 1);
    if (!loaders.ProbeFile(header, &info)) continue;
    ++probed;
    EXPECT_EQ(item.formatId, info.formatId) << item.name;
    EXPECT_EQ(item.title, info.title) << item.name;
    EXPECT_EQ(item.channels, int16_t(info.channels & 0xFFFF)) << item.name;
  }
  EXPECT_GT(probed, 0);
  selector::Host = nullptr;
  selector::Queue = nullptr;
}

std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(BrowselViewer, ScrollingAndTheEndMark) {
  tolvtest::DemoHarness h;
  tolvtest::HostTextRecorder texts;
  selector::Host = &HostCallBacks();
  const std::string root = tolvtest::ScratchDir("browsel");
  tolvtest::WriteBytes(root + "/30.txt", Lines(30));
  tolvtest::WriteBytes(root + "/empty.txt", "");
  TextViewer v;
  // A height of 84 with 12-pixel rows gives 7 rows.
  v.Proc(WM_SIZE, 0, PackWords(640, 84));  // 7 lines
  ASSERT_TRUE(v.Load((root + "/30.txt").c_str()));
  EXPECT_EQ(v.LineCount(), 30);
  // Thirty lines plus the end mark make 31 rows. Scrolling stops at row 31 - 7 = 24, which is 288
  // pixels, however many page-downs follow.
  for (int i = 0; i < 10; ++i) v.Proc(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(v.ScrollPosition(), 288);
  h.Frame();
  // The surface draws into the harness frame's pixels and row table.
  DemoSurface surface = {0, ::Frame.pixels, const_cast<int32_t*>(::Frame.Rows())};
  texts.Clear();
  v.Proc(DemoMsgDraw, reinterpret_cast<intptr_t>(&surface), 0);
  // The last line in the sixth row, the end mark (twice, bold) in the seventh.
  const auto eof = texts.Starting("EOF");
  ASSERT_EQ(eof.size(), 2u);
  // Row 6 at 12 pixels is y 72. The second, bold copy is drawn one pixel to the right.
  EXPECT_EQ(eof[0].y, 72);
  EXPECT_EQ(eof[1].x, 1);
  v.Proc(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(v.ScrollPosition(), 288);
  for (int i = 0; i < 30; ++i) v.Proc(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(v.ScrollPosition(), 0);
  // Five right presses stay within the first 12-pixel row and the sixth reaches the next, so one
  // step is smaller than a row.
  for (int i = 0; i < 5; ++i) v.Proc(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(v.ScrollPosition() / 12, 0);
  v.Proc(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(v.ScrollPosition() / 12, 1);
  // A key the viewer does not handle answers 0.
  EXPECT_EQ(v.Proc(WM_KEYDOWN, 'A', 0), 0);
  // A file that cannot be read keeps the text; an empty one shows only the mark.
  EXPECT_FALSE(v.Load((root + "/missing.txt").c_str()));
  EXPECT_EQ(v.LineCount(), 30);
  ASSERT_TRUE(v.Load((root + "/empty.txt").c_str()));
  EXPECT_EQ(v.LineCount(), 0);
  texts.Clear();
  v.Proc(DemoMsgDraw, reinterpret_cast<intptr_t>(&surface), 0);
  ASSERT_EQ(texts.Starting("EOF").size(), 2u);
  EXPECT_EQ(texts.Starting("EOF")[0].y, 0);
  selector::Host = nullptr;
}

}  // namespace
