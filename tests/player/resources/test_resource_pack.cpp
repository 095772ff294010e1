// The resource pack on packs the tests write: the header checks, entries by
// number with their length, loose files replacing entries, and hostile
// directories refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "player/resources/PackBuilder.h"
#include "player/resources/ResourcePack.h"
#include "support/Scratch.h"

using packtest::PackBuilder;
using packtest::PackEntry;

namespace {

class ResourcePackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tolvtest::ScratchDir("pack");
    here = std::make_unique<tolvtest::InDirectory>(dir);
  }
  void TearDown() override { here.reset(); }

  int32_t Open(const PackBuilder& b) {
    tolvtest::WriteBytes(dir + "/tolv.tpk", b.Bytes());
    return pack.Open("tolv.tpk");
  }
  // Entry i through both ways; "<null>" when refused. Both must agree.
  std::string Entry(int i) {
    int32_t length = -1;
    std::unique_ptr<uint8_t[]> block(pack.ReadEntry(i, &length));
    int32_t fileLength = -1;
    FILE* f = pack.OpenEntry(i, &fileLength);
    EXPECT_EQ(block == nullptr, f == nullptr) << i;
    std::string fromFile;
    if (f) {
      fromFile.resize(size_t(fileLength));
      EXPECT_EQ(std::fread(fromFile.data(), 1, fromFile.size(), f), fromFile.size());
      std::fclose(f);
    }
    if (!block) {
      EXPECT_EQ(length, 0);
      return "<null>";
    }
    std::string bytes(reinterpret_cast<char*>(block.get()), size_t(length));
    EXPECT_EQ(fromFile, bytes) << i;
    return bytes;
  }

  std::string dir;
  std::unique_ptr<tolvtest::InDirectory> here;
  CResourcePack pack;
};

TEST_F(ResourcePackTest, EntriesByNumber) {
  PackBuilder b;
  b.Add("a.bmp", "first");
  b.Add("b.bmp", "");
  b.Add("c.bmp", std::string(3000, 'c'));
  b.Add("unstored.bmp", "zzz").flags = 0;
  ASSERT_EQ(Open(b), 1);
  EXPECT_EQ(pack.Count(), 4);
  EXPECT_EQ(Entry(0), "first");
  EXPECT_EQ(Entry(1), "");
  EXPECT_EQ(Entry(2), std::string(3000, 'c'));
  EXPECT_EQ(Entry(3), "<null>");  // neither stored nor loose
  EXPECT_EQ(Entry(4), "<null>");  // index = count
  EXPECT_EQ(Entry(-1), "<null>");
  std::unique_ptr<uint8_t[]> lengthless(pack.ReadEntry(0, nullptr));  // the length is optional
  EXPECT_NE(lengthless, nullptr);
}

TEST_F(ResourcePackTest, BaseIsAddedToEveryOffset) {
  PackBuilder b;
  b.base = -32;
  b.entries.push_back(PackEntry{1, 64, 1, "e", "", false});
  b.data = "DATA";  // at file offset 64, after the header and one entry
  ASSERT_EQ(Open(b), 1);
  EXPECT_EQ(Entry(0), std::string(1, '\1'));  // file offset 32: the entry's own flags

  b.entries[0].offset = 96;
  b.entries[0].size = 4;
  ASSERT_EQ(Open(b), 1);
  EXPECT_EQ(Entry(0), "DATA");
}

TEST_F(ResourcePackTest, HeaderChecks) {
  struct Case {
    const char* what;
    void (*change)(PackBuilder&);
    int32_t opens;
  };
  const Case cases[] = {
      {"good", [](PackBuilder&) {}, 1},
      {"magic without its zero byte", [](PackBuilder& b) { b.magic[8] = 'X'; }, 0},
      {"other magic", [](PackBuilder& b) { b.magic[0] = 't'; }, 0},
      {"version 2", [](PackBuilder& b) { b.version = 2; }, 0},
      {"version 0", [](PackBuilder& b) { b.version = 0; }, 0},
      {"negative count", [](PackBuilder& b) { b.count = -1 - 0x7fff; }, 0},
      {"huge count", [](PackBuilder& b) { b.count = 0x7fffffff; }, 0},
      {"directory past the end", [](PackBuilder& b) { b.count = 3; }, 0},
      {"no entries", [](PackBuilder& b) { b.count = 0; }, 1},
  };
  for (const Case& c : cases) {
    PackBuilder b;
    b.Add("x", "12");
    c.change(b);
    EXPECT_EQ(Open(b), c.opens) << c.what;
    if (!c.opens) {
      EXPECT_EQ(pack.Count(), 0) << c.what;
    }
  }
  tolvtest::WriteBytes(dir + "/short.tpk", std::string("TrelPack\0", 9));
  EXPECT_EQ(pack.Open("short.tpk"), 0);
  EXPECT_EQ(pack.Open("missing.tpk"), 0);
  EXPECT_EQ(pack.Open(std::string(256, 'p').c_str()), 0);
  EXPECT_EQ(pack.Open("."), 0);
  EXPECT_EQ(pack.Open(nullptr), 0);
}

TEST_F(ResourcePackTest, HostileEntriesGiveNull) {
  PackBuilder b;
  b.data = std::string(100, 'd');
  const int32_t end = 32 + 32 * 8 + 100;  // the file's size
  b.entries = {
      PackEntry{1, end - 10, 10, "last", "", false},   // the last bytes: fine
      PackEntry{1, end - 10, 11, "short", "", false},  // one byte past the end
      PackEntry{1, end, 0, "atend", "", false},        // empty, at the end: fine
      PackEntry{1, 0x7fffffff, 0x7fffffff, "huge", "", false},
      PackEntry{1, -1, 4, "before", "", false},  // before the file
      PackEntry{1, 40, -4, "negative", "", false},
      PackEntry{1, 40, 4, std::string(20, 'n'), "", false},  // no terminator
      PackEntry{1, 40, 4, "../x", "", false},                // stored: read from the pack
  };
  ASSERT_EQ(Open(b), 1);
  EXPECT_EQ(Entry(0), std::string(10, 'd'));
  EXPECT_EQ(Entry(1), "<null>");
  EXPECT_EQ(Entry(2), "");
  EXPECT_EQ(Entry(3), "<null>");
  EXPECT_EQ(Entry(4), "<null>");
  EXPECT_EQ(Entry(5), "<null>");
  EXPECT_EQ(Entry(6), "<null>");
  EXPECT_EQ(Entry(7).size(), 4u);

  // A pack cut after Open: the entry's data is no longer inside it.
  tolvtest::WriteBytes(dir + "/tolv.tpk", b.Bytes().substr(0, size_t(end - 5)));
  EXPECT_EQ(Entry(0), "<null>");
}

TEST_F(ResourcePackTest, LooseFilesReplaceEntries) {
  PackBuilder b;
  for (int i = 0; i < 12; ++i) b.Add("e" + std::to_string(i), "packed");
  b.Add("font12.bmp", "packed12").flags = 0;  // entry 12, bit 0 clear
  b.Add("skin.bmp", "packed13");
  b.Add("../up.bmp", "packed14").flags = 0;
  b.Add("..", "packed15");
  b.Add("sub", "packed16");
  ASSERT_EQ(Open(b), 1);
  EXPECT_EQ(Entry(12), "<null>");
  tolvtest::WriteBytes(dir + "/font12.bmp", "loose twelve");
  tolvtest::WriteBytes(dir + "/skin.bmp", "loose");
  tolvtest::WriteBytes(dir + "/../up.bmp", "outside");
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  EXPECT_EQ(Entry(12), "loose twelve");
  EXPECT_EQ(Entry(13), "loose");
  EXPECT_EQ(Entry(14), "<null>");  // never a name with a folder
  EXPECT_EQ(Entry(15), "packed15");
  EXPECT_EQ(Entry(16), "packed16");  // a folder is no loose file
  EXPECT_EQ(pack.HasLooseFile("skin.bmp"), 1);
  EXPECT_EQ(pack.HasLooseFile(""), 0);
  EXPECT_EQ(pack.HasLooseFile(nullptr), 0);
  EXPECT_EQ(pack.HasLooseFile("sub"), 0);
  EXPECT_EQ(pack.HasLooseFile("./skin.bmp"), 0);
  EXPECT_EQ(pack.HasLooseFile("missing.bmp"), 0);
}

}  // namespace
