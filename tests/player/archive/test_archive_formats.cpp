// Real archives through libarchive: zip (byte by byte and from libarchive's
// writer), lzh (level 0 and 2 headers), cab (gcab, plain and compressed).
// Every fixture lists with its names and sizes, each safe member extracts
// to the returned path with its bytes, each hostile one is neither listed
// nor extracted, and nothing appears outside the private folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "player/archive/ArchiveFixtures.h"
#include "player/archive/ArchiveListing.h"
#include "player/archive/ArchiverCommand.h"
#include "player/archive/MemberName.h"

namespace {

using namespace archivetest;

// Extends the private-folder fixture with two checks that the tests below share. One checks that a
// member lands at the exact path under folder_ with its bytes. The other checks that a member is
// refused and the caller's buffer is emptied.
class ArchiveFormats : public PrivateFolderTest {
 protected:
  // Extracts each member and checks the file and its bytes.
  void ExpectExtracts(const std::string& archive, const std::string& member, const std::string& data) {
    char out[ArchiveOutSize];
    const char* got = ExtractArchiveMember(MemberSpec(archive, member).c_str(), out);
    // ASSERT stops this helper before out is read when extraction fails. The success value must be
    // the caller's own buffer, not some other pointer.
    ASSERT_EQ(got, out) << member;
    // The expected path is folder_ joined with MemberPath(member). So "dir\\sub.s3m" must land at
    // folder_ + "dir/sub.s3m", the same file as the slash spelling.
    EXPECT_EQ(std::string(out), folder_ + MemberPath(member));
    EXPECT_EQ(ReadFile(out), data) << member;
  }
  void ExpectRefused(const std::string& archive, const std::string& member) {
    // The buffer starts non-empty so the check below proves that a refusal clears it, rather than
    // leaving what was there.
    char out[ArchiveOutSize] = "untouched";
    EXPECT_EQ(ExtractArchiveMember(MemberSpec(archive, member).c_str(), out), nullptr) << member;
    EXPECT_STREQ(out, "") << member;
  }
};

TEST_F(ArchiveFormats, ZipNamesFlagsAndHostileMembers) {
  const std::string song(3000, 's');
  // An absolute name pointing into the scratch area. If it were honoured, a file would appear
  // outside folder_ and the Outside() comparison at the end would catch it.
  const std::string absolute = scratch_->Path() + "/abs.mod";
  // Fields are name, data, then optional flags and mode. 040755 is the POSIX directory mode.
  // 0120777 is the symlink mode, whose data "song.mod" serves as the link target.
  const std::vector<ZipEntry> entries = {
      {"song.mod", song},
      {"dir/", "", 0, 040755},
      {"dir/sub.s3m", "sub"},
      {KanaSjis + ".mod", "stored sjis"},                      // unflagged: taken as stored
      {KanaUtf8 + ".xm", "utf8 name", ZipUtf8Flag},            // flagged: converted to CP932
      {"\xF0\x9F\x98\x80.mod", "no cp932 form", ZipUtf8Flag},  // an emoji
      {"bad\xFF.mod", "not utf-8", ZipUtf8Flag},
      {"../up.mod", "x"},
      {"a/../../up2.mod", "x"},
      {absolute, "x"},
      {"/abs", "x"},
      {"C:\\drive.mod", "x"},
      {"", "x"},
      {"ctl\x01.mod", "x"},
      {"link.mod", "song.mod", 0, 0120777},
  };
  const std::string zip = WriteFile(Src("names.zip"), ZipBytes(entries));
  // Snapshot of files outside the private folder, compared once every extraction attempt in this
  // test is done.
  const auto before = Outside();

  // Only four entries are listed. The directory entry is dropped. The flagged UTF-8 kana name
  // appears in its CP932 form. The emoji and the invalid UTF-8 name are dropped, and so is every
  // hostile name. Sizes are data lengths, such as 11 for "stored sjis" and 9 for "utf8 name".
  const std::vector<Listed> expected = {
      {"song.mod", 3000}, {"dir/sub.s3m", 3}, {KanaSjis + ".mod", 11}, {KanaSjis + ".xm", 9}};
  EXPECT_EQ(ListWith(GetArchiver(ArchiverZip), zip), expected);
  // The count agrees with the listing, so refused entries are not counted either.
  EXPECT_EQ(GetArchiver(ArchiverZip)->getFileCount(zip.c_str()), 4);

  ExpectExtracts(zip, "song.mod", song);
  ExpectExtracts(zip, "dir/sub.s3m", "sub");
  ExpectExtracts(zip, "dir\\sub.s3m", "sub");  // either separator names the member
  ExpectExtracts(zip, KanaSjis + ".mod", "stored sjis");
  // The flagged member is requested by its converted name, not by the UTF-8 bytes stored in the
  // archive.
  ExpectExtracts(zip, KanaSjis + ".xm", "utf8 name");
  // The refused names cover traversal, absolute, drive, empty and control-byte names, a symlink,
  // an undecodable UTF-8 name, and "missing.mod", which is not in the archive at all.
  for (const char* hostile : {"../up.mod", "a/../../up2.mod", "/abs", "C:\\drive.mod", "", "ctl\x01.mod",
                              "link.mod", "bad\xFF.mod", "missing.mod"})
    ExpectRefused(zip, hostile);
  // Refused even though this path points into the scratch area rather than some unrelated place.
  ExpectRefused(zip, absolute);

  // The command entry refuses them too when asked directly.
  CArchiver* binding = GetArchiver(ArchiverZip);
  for (const std::string member : {"../up.mod", "link.mod", "/abs"}) {
    // This is the quoted single-member form "-x --i -o "archive" "folder" "member"", with folder_
    // as the target, so only the member name can be at fault.
    const std::string line = "-x --i -o \"" + zip + "\" \"" + folder_ + "\" \"" + member + "\"";
    EXPECT_NE(binding->command(nullptr, line.c_str(), nullptr, 0), 0) << member;
  }
  // The whole archive is refused: it holds refused members.
  std::string path = zip;
  // Snapshot taken so the test can show that the refused whole-archive extraction wrote nothing,
  // not even the safe members.
  const auto inside = Inside();
  EXPECT_EQ(ExtractArchive(path.data()), nullptr);
  // On refusal the caller's path buffer is left as it was.
  EXPECT_EQ(path, zip);
  EXPECT_EQ(Inside(), inside);
  EXPECT_EQ(Outside(), before);
}

// The same bytes must list the same names under several C locales. The flagged "café" name has no
// CP932 form, so it is absent in every locale.
TEST_F(ArchiveFormats, NamesDoNotDependOnTheProcessLocale) {
  const std::string zip = WriteFile(Src("loc.zip"), ZipBytes({{KanaSjis + ".mod", "s"},
                                                              {KanaUtf8 + ".xm", "u", ZipUtf8Flag},
                                                              {"caf\xC3\xA9", "x", ZipUtf8Flag}}));
  const std::string lzh = WriteFile(Src("loc.lzh"), LzhLevel0({{"d\\" + KanaSjis + ".mod", "s"}}));
  const std::vector<Listed> zipNames = {{KanaSjis + ".mod", 1}, {KanaSjis + ".xm", 1}};
  // The level 0 backslash separator is listed as '/'.
  const std::vector<Listed> lzhNames = {{"d/" + KanaSjis + ".mod", 1}};
  // The result is copied into a std::string because the pointer setlocale returns can be
  // overwritten by the next setlocale call.
  const std::string old = setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C.UTF-8", "C", "POSIX"}) {
    ASSERT_NE(setlocale(LC_ALL, locale), nullptr) << locale;
    EXPECT_EQ(ListWith(GetArchiver(ArchiverZip), zip), zipNames) << locale;
    EXPECT_EQ(ListWith(GetArchiver(ArchiverLha), lzh), lzhNames) << locale;
  }
  // Restoring the original locale keeps later tests in this process unaffected by the loop.
  setlocale(LC_ALL, old.c_str());
}

// The upper-case .ZIP extension must still lead the extraction calls below to the zip binding.
TEST_F(ArchiveFormats, ZipFromLibarchiveWriterDeflated) {
  std::string big;
  // The bytes vary so deflate has real work to do. For example, i = 0 gives 'a' and i = 1 gives
  // 7919 % 23 = 7, which is 'h'.
  for (int i = 0; i < 200000; ++i) big += char('a' + (i * 7919) % 23);
  const std::string zip = WriteZipWithLibarchive(
      Src("Deflated.ZIP"), {{"a.mod", big}, {"deep/b/c.it", "it data"}, {"empty.xm", ""}});
  const auto before = Outside();
  // The empty member is listed with size 0 and must extract to an empty file rather than be
  // skipped.
  const std::vector<Listed> expected = {{"a.mod", 200000}, {"deep/b/c.it", 7}, {"empty.xm", 0}};
  EXPECT_EQ(ListWith(GetArchiver(ArchiverZip), zip), expected);
  ExpectExtracts(zip, "a.mod", big);
  ExpectExtracts(zip, "deep/b/c.it", "it data");
  ExpectExtracts(zip, "empty.xm", "");

  // The whole archive into the folder.
  std::string path = zip;
  // On success the returned string equals folder_. Every member is then read back from its place
  // under folder_.
  ASSERT_STREQ(ExtractArchive(path.data()), folder_.c_str());
  EXPECT_EQ(ReadFile(folder_ + "deep/b/c.it"), "it data");
  EXPECT_EQ(ReadFile(folder_ + "a.mod"), big);
  EXPECT_EQ(Outside(), before);
}

TEST_F(ArchiveFormats, AMemberLargerThanItsReaderTakesIsNotWritten) {
  // 17 MB of zeros deflate to a few kilobytes: over the text limit, well
  // within the song limit.
  const std::string zeros(size_t(17) << 20, '\0');
  const std::string zip =
      WriteZipWithLibarchive(Src("zeros.zip"), {{"notes.txt", zeros}, {"song.mod", zeros}});
  const auto inside = Inside();
  ExpectRefused(zip, "notes.txt");
  // An unchanged Inside() shows that no file, not even a partial one, stays behind for the refused
  // member.
  EXPECT_EQ(Inside(), inside);
  ExpectExtracts(zip, "song.mod", zeros);
}

TEST_F(ArchiveFormats, WildcardsSelectMembers) {
  const std::string zip =
      WriteFile(Src("w.zip"),
                ZipBytes({{"Song.MOD", "1"}, {"two.s3m", "22"}, {"noext", "333"}, {KanaSjis + "a.it", "4"}}));
  CArchiver* z = GetArchiver(ArchiverZip);
  // "*.*" matches "noext" too, so it selects every member, including one name without a dot.
  EXPECT_EQ(ListWith(z, zip, "*.*").size(), 4u);
  // Matching ignores case: "*.mod" selects "Song.MOD".
  EXPECT_EQ(ListWith(z, zip, "*.mod"), (std::vector<Listed>{{"Song.MOD", 1}}));
  EXPECT_EQ(ListWith(z, zip, "???.s3m"), (std::vector<Listed>{{"two.s3m", 2}}));
  EXPECT_EQ(ListWith(z, zip, "no*"), (std::vector<Listed>{{"noext", 3}}));
  // '?' takes a two-byte character whole.
  EXPECT_EQ(ListWith(z, zip, "???a.*"), (std::vector<Listed>{{KanaSjis + "a.it", 1}}));
  EXPECT_TRUE(ListWith(z, zip, "*.xm").empty());

  ArchiverInfo info;
  // 987654 was never returned by openArchive. Searches on an unknown handle report ArchiverNoMore
  // rather than any other result.
  EXPECT_EQ(z->findFirst(987654, "*.*", &info), ArchiverNoMore);
  EXPECT_EQ(z->findNext(987654, &info), ArchiverNoMore);
  ArchiveHandle h = z->openArchive(nullptr, zip.c_str(), 0);
  ASSERT_NE(h, 0);
  ASSERT_EQ(z->findFirst(h, "*.*", &info), ArchiverFound);
  // Everything but the size and the name is 0.
  EXPECT_EQ(info.compressedSize, 0u);
  EXPECT_EQ(info.crc, 0u);
  EXPECT_EQ(info.attribute[0], 0);
  // The first close succeeds. After it, the handle behaves as unknown: findNext reports no more
  // and a second close gives -1.
  EXPECT_EQ(z->closeArchive(h), 0);
  EXPECT_EQ(z->findNext(h, &info), ArchiverNoMore);
  EXPECT_EQ(z->closeArchive(h), -1);
}

TEST_F(ArchiveFormats, LzhLevel0And2Headers) {
  const std::vector<LzhEntry> level0 = {
      {"plain.mod", "abc"}, {"dir\\sub.mod", "q"}, {KanaSjis + ".mod", "kana"},  // a trail byte 0x5C inside
      {"..\\up.mod", "x"},  {"ctl\x02.mod", "x"},
  };
  const std::vector<LzhEntry> level2 = {
      {"plain.mod", "abc"},        {KanaSjis + ".mod", "kana", "", 'U'},
      {"sub.mod", "q", "dir\xFF"}, {"in.mod", "deep", std::string("a\xFF") + KanaSjis + "\xFF"},
      {"up.mod", "x", "..\xFF"},
  };
  struct Expected {
    std::string name;
    std::string data;
  };
  for (int level : {0, 2}) {
    SCOPED_TRACE(level);
    const std::string lzh =
        WriteFile(Src("t" + std::to_string(level) + ".LZH"), level ? LzhLevel2(level2) : LzhLevel0(level0));
    const auto before = Outside();
    // The level 0 list follows the archive order of level0. Level 2 is reassigned below because
    // its entries come in a different order.
    std::vector<Expected> expected = {
        {"plain.mod", "abc"}, {"dir/sub.mod", "q"}, {KanaSjis + ".mod", "kana"}};
    if (level == 2)
      expected = {{"plain.mod", "abc"},
                  {KanaSjis + ".mod", "kana"},
                  {"dir/sub.mod", "q"},
                  {"a/" + KanaSjis + "/in.mod", "deep"}};
    std::vector<Listed> listed;
    // Listed sizes are the data lengths, for example 4 for "kana".
    for (const Expected& e : expected) listed.push_back({e.name, uint32_t(e.data.size())});
    EXPECT_EQ(ListWith(GetArchiver(ArchiverLha), lzh), listed);
    for (const Expected& e : expected) ExpectExtracts(lzh, e.name, e.data);
    ExpectRefused(lzh, "..\\up.mod");
    ExpectRefused(lzh, "../up.mod");
    // lha members are read by the lha binding only.
    EXPECT_TRUE(ListWith(GetArchiver(ArchiverZip), lzh).empty());
    EXPECT_EQ(Outside(), before);
  }
}

TEST_F(ArchiveFormats, LzhNamesInACodePageOrUtf16AndHeadersThatFail) {
  std::string cp932 = "\x46";
  // Put32 appends the value 932 after the first byte. This extension is then passed to the entries
  // that carry code-page names.
  Put32(cp932, 932);
  const std::string times = "\x81\x7E";  // a CP932 character with a Latin-1 form (U+00D7)
  std::string symlink = "\x50";
  Put16(symlink, 0120777);  // a link whose name carries no target: libarchive fails the header
  // In the last field, extra header extensions replace or add names. The UTF-16 "x.it" is listed
  // under its kana name. The UTF-16 "café" has no CP932 form. The two "in.s3m" entries differ only
  // in folder. The failing link sits before "after.mod".
  const std::vector<LzhEntry> entries = {
      {KanaSjis + ".mod", "code page", "", 'M', {cp932}},
      {times + ".mod", "times", "", 'M', {cp932}},
      {"plain.mod", "plain"},
      {KanaSjis + "2.mod",
       "long header",
       "",
       'M',
       {"\x3F" + std::string(3000, 'c'), cp932}},  // after a comment
      {"x.it", "utf-16", "", 'M', {"\x44" + Utf16(u"\u30BD\u30F3\u30B0.it")}},
      {"cafe.xm", "no cp932 form", "", 'M', {"\x44" + Utf16(u"caf\u00E9.xm")}},
      {"in.s3m", "utf-16 folder", "", 'M', {"\x45" + Utf16(u"\u30BD\u30F3\u30B0\uFFFF")}},
      {"in.s3m", "latin folder", "", 'M', {"\x45" + Utf16(u"\u00E9\uFFFF")}},
      {"lnk.mod", "", "", 'U', {symlink}},
      {"after.mod", "after the failed one"},
  };
  const std::string lzh = WriteFile(Src("names.lzh"), LzhLevel2(entries));
  const auto before = Outside();
  // Sizes are data lengths: for example 13 for "utf-16 folder" and 20 for "after the failed one".
  // "after.mod" is present, so the header failure on lnk.mod does not end the listing.
  const std::vector<Listed> expected = {
      {KanaSjis + ".mod", 9}, {times + ".mod", 5},        {"plain.mod", 5}, {KanaSjis + "2.mod", 11},
      {KanaSjis + ".it", 6},  {KanaSjis + "/in.s3m", 13}, {"after.mod", 20}};
  EXPECT_EQ(ListWith(GetArchiver(ArchiverLha), lzh), expected);
  ExpectExtracts(lzh, KanaSjis + ".mod", "code page");
  ExpectExtracts(lzh, times + ".mod", "times");
  ExpectExtracts(lzh, KanaSjis + "2.mod", "long header");
  ExpectExtracts(lzh, KanaSjis + ".it", "utf-16");
  // The folder may be requested with a backslash and still reaches the member listed as KanaSjis +
  // "/in.s3m".
  ExpectExtracts(lzh, KanaSjis + "\\in.s3m", "utf-16 folder");
  ExpectExtracts(lzh, "after.mod", "after the failed one");
  // The Latin-1 spellings of the é names are refused with either separator, because those members
  // were dropped. The link whose header failed is refused as well.
  for (const std::string& refused : {std::string("caf\xE9.xm"), std::string("\xE9\\in.s3m"),
                                     std::string("\xE9/in.s3m"), std::string("lnk.mod")})
    ExpectRefused(lzh, refused);
  EXPECT_EQ(Outside(), before);
}

TEST_F(ArchiveFormats, CabFromGcabPlainAndCompressed) {
  const std::string stage = Src("stage");
  // The stage tree lives under src_, outside folder_, so it counts toward the Outside() snapshots
  // taken inside the loop only as files already present.
  ASSERT_EQ(mkdir(stage.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((stage + "/sub").c_str(), 0700), 0);
  WriteFile(stage + "/plain.mod", std::string(5000, 'p'));
  WriteFile(stage + "/sub/in.s3m", "in");
  WriteFile(stage + "/" + KanaUtf8 + ".xm", "kana");
  WriteFile(stage + "/" + KanaSjis + ".it", "sjis");
  const std::vector<std::string> names = {"plain.mod", "sub/in.s3m", KanaUtf8 + ".xm", KanaSjis + ".it"};
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    // The plain pass uses an upper-case .CAB extension, and the code after the loop reuses that
    // file.
    const std::string cab = Src(compress ? "z.cab" : "p.CAB");
    MakeCab(stage, cab, names, compress);
    const auto before = Outside();
    // gcab marks every name with high bytes as UTF-8: the Shift-JIS one is
    // not valid UTF-8 and is not listed.
    const std::vector<Listed> expected = {{"plain.mod", 5000}, {"sub/in.s3m", 2}, {KanaSjis + ".xm", 4}};
    EXPECT_EQ(ListWith(GetArchiver(ArchiverCab), cab), expected);
    ExpectExtracts(cab, "plain.mod", std::string(5000, 'p'));
    // The sub folder is requested with a backslash and must still match "sub/in.s3m".
    ExpectExtracts(cab, "sub\\in.s3m", "in");
    ExpectExtracts(cab, KanaSjis + ".xm", "kana");
    ExpectRefused(cab, KanaSjis + ".it");
    EXPECT_EQ(Outside(), before);
  }

  // Without the UTF attribute the Shift-JIS name is taken as stored.
  std::string bytes = ReadFile(Src("p.CAB"));
  const size_t at = bytes.find(KanaSjis + ".it");
  ASSERT_NE(at, std::string::npos);
  // Masking with 0x7F clears only bit 7 of that byte. The rest of the file stays as gcab wrote it.
  bytes[at - 2] = char(bytes[at - 2] & 0x7F);  // the attribute word before the name
  const std::string cab = WriteFile(Src("unmarked.cab"), bytes);
  // All four names are listed now, the Shift-JIS ".it" name included without conversion.
  EXPECT_EQ(ListWith(GetArchiver(ArchiverCab), cab).size(), 4u);
  ExpectExtracts(cab, KanaSjis + ".it", "sjis");
}

TEST_F(ArchiveFormats, Rar5NamesAreConvertedAndHardLinksRefused) {
  const std::string emoji = "\xF0\x9F\x98\x80.mod";  // no CP932 form
  // The third field gives a link target. Both link entries are hard links: one points at a
  // converted kana member, one at a plain ASCII member.
  const std::string rar = WriteFile(Src("five.rar"), Rar5Bytes({{"plain.mod", "plain"},
                                                                {KanaUtf8 + ".mod", "kana"},
                                                                {emoji, "emoji"},
                                                                {"dir/" + KanaUtf8 + ".xm", "deep"},
                                                                {"link.mod", "", KanaUtf8 + ".mod"},
                                                                {"ascii.mod", "", "plain.mod"}}));
  const auto before = Outside();
  // The emoji name has no conversion, and both links are dropped whatever their targets are.
  const std::vector<Listed> expected = {
      {"plain.mod", 5}, {KanaSjis + ".mod", 4}, {"dir/" + KanaSjis + ".xm", 4}};
  EXPECT_EQ(ListWith(GetArchiver(ArchiverRar), rar), expected);
  ExpectExtracts(rar, "plain.mod", "plain");
  ExpectExtracts(rar, KanaSjis + ".mod", "kana");
  ExpectExtracts(rar, "dir\\" + KanaSjis + ".xm", "deep");
  // The kana member must be requested by its converted name. The stored UTF-8 spelling is refused.
  for (const std::string& refused :
       {KanaUtf8 + ".mod", emoji, std::string("link.mod"), std::string("ascii.mod")})
    ExpectRefused(rar, refused);
  std::string path = rar;
  EXPECT_EQ(ExtractArchive(path.data()), nullptr);  // it holds links
  EXPECT_EQ(Outside(), before);
}

TEST_F(ArchiveFormats, RarAndRar5ReadSupportIsThere) {
  // Both rar generations must be readable in libarchive as built for this test.
  EXPECT_TRUE(LibarchiveSystem().Supports(ArchiveFormatRar));
  EXPECT_TRUE(LibarchiveSystem().Supports(ArchiveFormatRar5));
  for (int32_t kind : {ArchiverLha, ArchiverZip, ArchiverRar, ArchiverCab}) {
    ASSERT_NE(GetArchiver(kind), nullptr);
    // Every binding reports itself loaded, so the empty listings in other tests come from refusal,
    // not from a binding that failed to load.
    EXPECT_EQ(GetArchiver(kind)->loaded, 1) << kind;
  }
  // A rar binding given a zip lists nothing: each binding reads its own kind.
  const std::string zip = WriteFile(Src("fake.rar"), ZipBytes({{"a.mod", "a"}}));
  EXPECT_TRUE(ListWith(GetArchiver(ArchiverRar), zip).empty());
  // Extraction by the ".rar" name also fails, so the zip bytes are not read through another
  // binding.
  ExpectRefused(zip, "a.mod");
}

// Opening a FIFO for reading blocks until a writer appears. A hang here would mean the code opened
// it instead of rejecting it first.
TEST_F(ArchiveFormats, FifoDirectoryAndMissingFileFailAtOnce) {
  const std::string fifo = Src("pipe.zip");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CArchiver* z = GetArchiver(ArchiverZip);
  EXPECT_EQ(z->openArchive(nullptr, fifo.c_str(), 0), 0);
  EXPECT_EQ(z->getFileCount(fifo.c_str()), -1);
  ExpectRefused(fifo, "a.mod");
  std::string path = fifo;
  EXPECT_EQ(ExtractArchive(path.data()), nullptr);
  // src_ is a directory, so opening it as an archive fails with handle 0.
  EXPECT_EQ(z->openArchive(nullptr, src_.c_str(), 0), 0);
  EXPECT_EQ(z->openArchive(nullptr, Src("missing.zip").c_str(), 0), 0);
  // A null path also gives handle 0 rather than a crash.
  EXPECT_EQ(z->openArchive(nullptr, nullptr, 0), 0);
  // Not an archive at all: nothing to list.
  const std::string text = WriteFile(Src("text.zip"), "just some text, not an archive\n");
  EXPECT_TRUE(ListWith(z, text).empty());
}

TEST_F(ArchiveFormats, DamagedArchivesListWhatCouldBeReadAndExtractNothing) {
  std::string tail(20000, 't');
  // The data varies so it stays findable in the archive. For example, i = 1 gives 31 % 26 = 5,
  // which is 'f'.
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = char('a' + (i * 31) % 26);
  const std::string whole = ZipBytes({{"one.mod", "first"}, {"two.mod", "second"}, {"three.mod", tail}});
  // Cut in the middle of the third member's data: no central directory.
  const size_t cut = whole.find(tail) + 1000;
  const std::string zip = WriteFile(Src("cut.zip"), whole.substr(0, cut));
  const auto before = Outside();
  const std::vector<Listed> listed = ListWith(GetArchiver(ArchiverZip), zip);
  // Only the first two entries are certain. Whether the cut member is listed is not checked.
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(listed[0], (Listed{"one.mod", 5}));
  EXPECT_EQ(listed[1], (Listed{"two.mod", 6}));
  ExpectExtracts(zip, "one.mod", "first");
  // The cut member fails while it is written: no partial file stays.
  const auto inside = Inside();
  ExpectRefused(zip, "three.mod");
  EXPECT_EQ(Inside(), inside);
  struct stat st;
  // lstat fails, so not even a link named three.mod was left under folder_.
  EXPECT_NE(lstat((folder_ + "three.mod").c_str(), &st), 0);
  std::string path = zip;
  EXPECT_EQ(ExtractArchive(path.data()), nullptr);
  EXPECT_EQ(Outside(), before);

  // A member whose bytes do not match its CRC is not extracted.
  std::string flipped = ZipBytes({{"crc.mod", "checked data"}});
  // Index 3 of "checked" is the second 'c'. XOR with 0x20 turns it into 'C', changing the data but
  // not its length.
  flipped[flipped.find("checked") + 3] ^= 0x20;
  const std::string crc = WriteFile(Src("crc.zip"), flipped);
  // The listing still shows the member with its size of 12, so the CRC check only refuses the
  // extraction.
  EXPECT_EQ(ListWith(GetArchiver(ArchiverZip), crc), (std::vector<Listed>{{"crc.mod", 12}}));
  ExpectRefused(crc, "crc.mod");
  EXPECT_NE(lstat((folder_ + "crc.mod").c_str(), &st), 0);
  std::string lzhData = LzhLevel0({{"crc.mod", "checked data"}});
  lzhData[lzhData.find("checked") + 3] ^= 0x20;
  const std::string lzhCrc = WriteFile(Src("crc.lzh"), lzhData);
  EXPECT_EQ(ListWith(GetArchiver(ArchiverLha), lzhCrc).size(), 1u);
  ExpectRefused(lzhCrc, "crc.mod");

  // A damaged lzh: the second header's checksum is wrong.
  std::string lzh = LzhLevel0({{"a.mod", "aaa"}, {"b.mod", "bbb"}});
  // The flipped byte sits in the second header, so the listing stops after "a.mod".
  lzh[lzh.find("b.mod") - 21] ^= 0x55;
  const std::string bad = WriteFile(Src("bad.lzh"), lzh);
  EXPECT_EQ(ListWith(GetArchiver(ArchiverLha), bad), (std::vector<Listed>{{"a.mod", 3}}));
  ExpectRefused(bad, "b.mod");
}

TEST_F(ArchiveFormats, OnlyThePrivateFolderIsWrittenInto) {
  const std::string zip = WriteFile(Src("a.zip"), ZipBytes({{"a.mod", "a"}}));
  CArchiver* z = GetArchiver(ArchiverZip);
  const auto before = Outside();
  // Even folder_ + "sub/" is refused as a target, so only folder_ itself is accepted.
  for (const std::string& other : {src_ + "/", parent_ + "/", std::string("/tmp/"), folder_ + "sub/"}) {
    const std::string line = "-x --i -o \"" + zip + "\" \"" + other + "\" \"a.mod\"";
    EXPECT_EQ(z->command(nullptr, line.c_str(), nullptr, 0), ArchiverErrorFolder) << other;
    // The whole-archive form "*.*" is held to the same folder rule as the single-member form.
    const std::string all = "-x \"" + zip + "\" \"" + other + "\" *.*";
    EXPECT_EQ(z->command(nullptr, all.c_str(), nullptr, 0), ArchiverErrorFolder) << other;
  }
  // Command lines this program does not build.
  for (const std::string& line :
       {std::string("-x --i -o ") + zip + " " + folder_ + " a.mod",
        "-d \"" + zip + "\" \"" + folder_ + "\" \"a.mod\"",
        "-x --i -o \"" + zip + "\" \"" + folder_ + "\" \"a.mod",
        "-x \"" + zip + "\" \"" + folder_ + "\" a.mod", std::string(""), "-l --i " + zip}) {
    EXPECT_EQ(z->command(nullptr, line.c_str(), nullptr, 0), ArchiverErrorCommand) << line;
  }
  EXPECT_EQ(z->command(nullptr, nullptr, nullptr, 0), ArchiverErrorCommand);
  EXPECT_EQ(Outside(), before);

  // The listing form fills whole lines of "name size compressedsize".
  char output[64];
  const std::string list = "-l --i \"" + zip + "\"";
  // The line is "name size compressedsize", with compressed size 0 as findFirst reports it.
  ASSERT_EQ(z->command(nullptr, list.c_str(), output, sizeof output), 0);
  EXPECT_STREQ(output, "a.mod 1 0\n");
  // Five bytes cannot hold the 10-byte line plus its terminator, so the whole line is left out,
  // never cut.
  ASSERT_EQ(z->command(nullptr, list.c_str(), output, 5), 0);
  EXPECT_STREQ(output, "");
  // Only zip has it.
  EXPECT_EQ(GetArchiver(ArchiverLha)->command(nullptr, list.c_str(), output, sizeof output),
            ArchiverErrorCommand);
}

}  // namespace
