// The bindings' plumbing on the in-memory archive reader: rar (which no
// Debian package writes), Unicode names, sizes above 4 GiB, links, damage
// and read errors while a member is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/archive/FakeArchive.h"
#include "player/archive/ArchiveFixtures.h"

namespace {

using namespace archivetest;

class FakeArchives : public PrivateFolderTest {
 protected:
  void SetUp() override {
    SetArchiveSystem(&fake);
    PrivateFolderTest::SetUp();  // the bindings load over the fake
  }
  void TearDown() override {
    PrivateFolderTest::TearDown();
    SetArchiveSystem(nullptr);
  }
  // A file whose bytes are the fake archive's key.
  std::string Archive(const std::string& name, uint32_t format, std::vector<FakeArchiveMember> members,
                      int damagedAfter = -1) {
    const std::string key = "fake archive " + name;
    fake.Add(key, format, std::move(members), damagedAfter);
    return WriteFile(Src(name), key);
  }
  FakeArchiveSystem fake;
};

TEST_F(FakeArchives, RarMembersListAndExtract) {
  FakeArchiveMember big{"big.mod", false, ArchiveMemberType::Regular, "tiny"};
  big.statedSize = int64_t(5) << 30;
  const std::string rar = Archive("songs.rar", ArchiveFormatRar,
                                  {{"song.mod", false, ArchiveMemberType::Regular, "mod data"},
                                   {"dir", false, ArchiveMemberType::Directory, ""},
                                   {"dir\\in.s3m", false, ArchiveMemberType::Regular, "s3m"},
                                   {KanaUtf8 + ".it", true, ArchiveMemberType::Regular, "kana"},
                                   {"\xF0\x9F\x8E\xB5.xm", true, ArchiveMemberType::Regular, "note"},
                                   {"link.mod", false, ArchiveMemberType::Link, ""},
                                   {"dev.mod", false, ArchiveMemberType::Other, ""},
                                   {"..\\up.mod", false, ArchiveMemberType::Regular, "x"},
                                   big});
  const auto before = Outside();
  CArchiver* r = GetArchiver(ArchiverRar);
  ASSERT_EQ(r->loaded, 1);
  EXPECT_EQ(ListWith(r, rar),
            (std::vector<Listed>{
                {"song.mod", 8}, {"dir\\in.s3m", 3}, {KanaSjis + ".it", 4}, {"big.mod", 0xFFFFFFFFu}}));
  EXPECT_EQ(ListWith(r, rar, "*.mod").size(), 2u);
  EXPECT_EQ(r->getFileCount(rar.c_str()), 4);

  char out[ArchiveOutSize];
  ASSERT_EQ(ExtractArchiveMember(MemberSpec(rar, "dir\\in.s3m").c_str(), out), out);
  EXPECT_EQ(std::string(out), folder_ + "dir/in.s3m");
  EXPECT_EQ(ReadFile(out), "s3m");
  ASSERT_EQ(ExtractArchiveMember(MemberSpec(rar, KanaSjis + ".it").c_str(), out), out);
  EXPECT_EQ(ReadFile(out), "kana");
  for (const std::string m : {"link.mod", "dev.mod", "..\\up.mod", "dir"}) {
    EXPECT_EQ(ExtractArchiveMember(MemberSpec(rar, m).c_str(), out), nullptr) << m;
  }
  // Larger than a member may be (and shorter than it says): nothing is written.
  EXPECT_EQ(ExtractArchiveMember(MemberSpec(rar, "big.mod").c_str(), out), nullptr);
  struct stat st;
  EXPECT_NE(lstat((folder_ + "big.mod").c_str(), &st), 0);
  // Refused members make the whole archive fail before anything is written.
  const auto inside = Inside();
  std::string path = rar;
  EXPECT_EQ(ExtractArchive(path.data()), nullptr);
  EXPECT_EQ(Inside(), inside);
  EXPECT_EQ(Outside(), before);
}

TEST_F(FakeArchives, Rar5AndWholeArchives) {
  const std::string rar = Archive("five.RAR", ArchiveFormatRar5,
                                  {{"a.mod", false, ArchiveMemberType::Regular, "a"},
                                   {"sub/b.mod", false, ArchiveMemberType::Regular, "bb"},
                                   {"sub", false, ArchiveMemberType::Directory, ""}});
  EXPECT_EQ(ListWith(GetArchiver(ArchiverRar), rar).size(), 2u);
  // Each binding reads its own kind only.
  EXPECT_TRUE(ListWith(GetArchiver(ArchiverZip), rar).empty());
  std::string path = rar;
  ASSERT_STREQ(ExtractArchive(path.data()), folder_.c_str());
  EXPECT_EQ(ReadFile(folder_ + "a.mod"), "a");
  EXPECT_EQ(ReadFile(folder_ + "sub/b.mod"), "bb");
}

TEST_F(FakeArchives, DamageAndReadErrors) {
  FakeArchiveMember broken{"broken.mod", false, ArchiveMemberType::Regular, "half"};
  broken.unreadable = true;
  const std::string rar = Archive("damaged.rar", ArchiveFormatRar,
                                  {{"ok.mod", false, ArchiveMemberType::Regular, "ok"},
                                   broken,
                                   {"after.mod", false, ArchiveMemberType::Regular, "after"}},
                                  2);
  EXPECT_EQ(ListWith(GetArchiver(ArchiverRar), rar), (std::vector<Listed>{{"ok.mod", 2}, {"broken.mod", 4}}));
  char out[ArchiveOutSize];
  EXPECT_EQ(ExtractArchiveMember(MemberSpec(rar, "ok.mod").c_str(), out), out);
  const auto inside = Inside();
  EXPECT_EQ(ExtractArchiveMember(MemberSpec(rar, "broken.mod").c_str(), out), nullptr);
  EXPECT_EQ(ExtractArchiveMember(MemberSpec(rar, "after.mod").c_str(), out), nullptr);
  EXPECT_EQ(Inside(), inside);  // the partial file was removed
  std::string path = rar;
  EXPECT_EQ(ExtractArchive(path.data()), nullptr);
}

TEST_F(FakeArchives, AKindTheReaderCannotReadLeavesItsBindingUnloaded) {
  DestroyArchivers();
  fake.supported = ArchiveFormatZip | ArchiveFormatLha | ArchiveFormatCab;
  CreateArchivers();
  EXPECT_EQ(GetArchiver(ArchiverRar)->loaded, 0);
  EXPECT_EQ(GetArchiver(ArchiverRar)->command, nullptr);
  EXPECT_EQ(GetArchiver(ArchiverZip)->loaded, 1);
  const std::string rar =
      Archive("x.rar", ArchiveFormatRar, {{"a.mod", false, ArchiveMemberType::Regular, "a"}});
  char out[ArchiveOutSize];
  EXPECT_EQ(ExtractArchiveMember(MemberSpec(rar, "a.mod").c_str(), out), nullptr);
  EXPECT_EQ(fake.opens, 0);
}

}  // namespace
