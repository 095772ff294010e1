// The bindings' plumbing on the in-memory archive reader: rar (which no
// Debian package writes), Unicode names, sizes above 4 GiB, links, damage
// and read errors while a member is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "player/archive/ArchiveFixtures.h"
#include "support/platform/FakeArchiveSystem.h"

namespace {

using namespace archivetest;

class FakeArchives : public PrivateFolderTest {
 protected:
  void SetUp() override {
    archives_ = &fake;
    PrivateFolderTest::SetUp();  // the bindings load over the fake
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

TEST_F(FakeArchives, MembersAreHeldToTheLimitOfWhatTheyOpenAs) {
  const std::string mib(1 << 20, '\0');
  auto member = [&](const char* name, int64_t stated, int blocks) {
    FakeArchiveMember m{name, false, ArchiveMemberType::Regular, mib};
    m.statedSize = stated;
    m.blocks = blocks;
    return m;
  };
  constexpr int64_t Unstated = -2;
  const struct {
    FakeArchiveMember member;
    bool extracted;
    int blocksRead;  // how far the writer read before it stopped
  } cases[] = {
      // Stated above the limit: refused before a byte is read or written.
      {member("big.mod", int64_t(300) << 20, 1), false, 0},
      {member("big.MOD", int64_t(2) << 30, 1), false, 0},
      {member("notes.txt", int64_t(17) << 20, 1), false, 0},
      {member("look.hsk", int64_t(17) << 20, 1), false, 0},
      // No stated size, or a smaller one than the data: stopped at the block
      // that passes the limit (or the stated size).
      {member("stream.log", Unstated, 40), false, 17},
      {member("liar.txt", int64_t(1) << 20, 40), false, 2},
      // Songs may be larger than texts.
      {member("fits.mod", int64_t(20) << 20, 20), true, 20},
      {member("fits.txt", Unstated, 16), true, 16},
      // The songs whose readers take less than other songs: held to what
      // their reader accepts, never written to be refused.
      {member("big.hvm", int64_t(17) << 20, 1), false, 0},
      {member("big.BMS", int64_t(17) << 20, 1), false, 0},
      {member("big.cym", int64_t(65) << 20, 1), false, 0},
      {member("big.mid", int64_t(65) << 20, 1), false, 0},
      {member("stream.hvm", Unstated, 40), false, 17},
      {member("fits.hvm", Unstated, 16), true, 16},
      {member("fits.bms", int64_t(16) << 20, 16), true, 16},
  };
  std::vector<FakeArchiveMember> members;
  for (const auto& c : cases) members.push_back(c.member);
  const std::string rar = Archive("limits.rar", ArchiveFormatRar, members);
  char out[ArchiveOutSize];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member.name);
    fake.blocksRead = 0;
    const char* got = ExtractArchiveMember(MemberSpec(rar, c.member.name).c_str(), out);
    EXPECT_EQ(got != nullptr, c.extracted);
    EXPECT_EQ(fake.blocksRead, c.blocksRead);
    struct stat st;
    const bool there = lstat((folder_ + c.member.name).c_str(), &st) == 0;
    EXPECT_EQ(there, c.extracted);  // a stopped member leaves no partial file
    if (there) {
      EXPECT_EQ(uint64_t(st.st_size), uint64_t(c.member.blocks) << 20);
      unlink((folder_ + c.member.name).c_str());
    }
  }
  // The whole archive stops at its first member that is too large.
  const auto inside = Inside();
  const std::string whole =
      Archive("whole.rar", ArchiveFormatRar, {member("a.txt", Unstated, 17), member("b.mod", Unstated, 1)});
  std::string path = whole;
  EXPECT_EQ(ExtractArchive(path.data()), nullptr);
  EXPECT_EQ(Inside(), inside);
}

TEST_F(FakeArchives, AKindTheReaderCannotReadLeavesItsBindingUnloaded) {
  DestroyArchivers();
  fake.supported = ArchiveFormatZip | ArchiveFormatLha | ArchiveFormatCab;
  CreateArchivers(fake);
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
