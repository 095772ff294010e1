// The platform side of archives: name conversions that never go through
// the process locale, and the member writer's own refusals (it must hold
// even for a caller that forgot to check a name) and its working directory,
// which it leaves alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/archive/LhaHeader.h"
#include "platform/archive/MemberNames.h"
#include "platform/archive/MemberWriter.h"
#include "player/archive/ArchiveFixtures.h"
#include "support/Scratch.h"

namespace {

using namespace archivetest;

TEST(MemberNames, ConversionsAndTrailBytes) {
  std::string out;
  EXPECT_TRUE(Utf8ToCp932("\xE3\x82\xBD\xE3\x83\xB3\xE3\x82\xB0.mod", out));
  EXPECT_EQ(out, "\x83\x5C\x83\x93\x83\x4F.mod");
  EXPECT_TRUE(Utf8ToCp932("plain\\x~", out));
  EXPECT_EQ(out, "plain\\x~");
  EXPECT_FALSE(Utf8ToCp932("\xF0\x9F\x98\x80", out));  // no CP932 form
  EXPECT_FALSE(Utf8ToCp932("bad\xFF", out));           // not UTF-8
  EXPECT_TRUE(Utf8ToLatin1("\xC2\x83\x5C\xC3\xBF", out));
  EXPECT_EQ(out, "\x83\x5C\xFF");
  EXPECT_FALSE(Utf8ToLatin1("\xE3\x82\xBD", out));

  const struct {
    std::string in, out;
  } trails[] = {
      {"\x83/\x83\x93", "\x83\\\x83\x93"},   // a trail byte turned into '/'
      {"dir/\x83\x5C/x", "dir/\x83\x5C/x"},  // real separators stay
      {"\xB1/x", "\xB1/x"},                  // single-byte kana is no lead byte
      {"ab\x83", "ab\x83"},
  };
  for (const auto& t : trails) {
    std::string name = t.in;
    RestoreTrailBackslashes(name);
    EXPECT_EQ(name, t.out) << t.in;
  }
}

// The lead bytes are 0x80..0x9F and 0xE0..0xFF, the same as the text
// helpers: only after one of them is a '/' a trail byte to put back.
TEST(MemberNames, TrailBackslashesAtTheEdgesOfTheLeadRanges) {
  const struct {
    unsigned char byte;
    bool lead;
  } edges[] = {{0x7F, false}, {0x80, true}, {0x9F, true}, {0xA0, false},
               {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFF, true}};
  for (const auto& e : edges) {
    std::string name = std::string(1, char(e.byte)) + "/x";
    RestoreTrailBackslashes(name);
    EXPECT_EQ(name, std::string(1, char(e.byte)) + (e.lead ? "\\x" : "/x")) << std::hex << int(e.byte);
  }
}

// The base of an lha header of level (method -lh0-), then the extension
// chain as given (size words included).
std::string LhaBase(int level, const std::string& chain) {
  std::string h(2, '\0');
  h += "-lh0-";
  h += std::string(12, '\0');
  h += char(0x20);
  h += char(level);
  if (level == 1) h += std::string("\x05") + "a.mod";
  h += std::string(3, '\0');  // CRC-16, OS
  if (level == 3) h += std::string(4, '\0');
  return h + chain;
}

TEST(LhaHeader, FindsCodePageAndUtf16NameExtensionsOnly) {
  using namespace std::string_literals;
  std::string codePage = "\x07\x00\x46\xA4\x03\x00\x00"s;  // 932
  std::string name = "\x08\x00\x01x.mod"s;
  std::string utf16 = "\x05\x00\x44x\x00"s;
  const std::string end = "\x00\x00"s;
  const struct {
    const char* what;
    std::string bytes;
    LhaNames names;
  } cases[] = {
      {"level 2, code page", LhaBase(2, name + codePage + end), LhaNames::Converted},
      {"level 2, UTF-16 name", LhaBase(2, utf16 + end), LhaNames::Converted},
      {"level 2, UTF-16 folder", LhaBase(2, "\x07\x00\x45x\x00\xFF\xFF"s + end), LhaNames::Converted},
      {"level 1, code page", LhaBase(1, codePage + end), LhaNames::Converted},
      {"level 3, code page", LhaBase(3, "\x09\x00\x00\x00\x46\xA4\x03\x00\x00"s + "\0\0\0\0"s),
       LhaNames::Converted},
      {"level 2, name only", LhaBase(2, name + end), LhaNames::Stored},
      {"level 0", LhaBase(0, codePage + end), LhaNames::Stored},
      {"code page of 3 bytes", LhaBase(2, "\x06\x00\x46\xA4\x03\x00"s + end), LhaNames::Stored},
      {"empty UTF-16 name", LhaBase(2, "\x03\x00\x44"s + end), LhaNames::Stored},
      {"chain past the end", LhaBase(2, name + "\x40\x00\x46\xA4\x03\x00\x00"s), LhaNames::CutShort},
      {"size word shorter than itself", LhaBase(2, "\x01\x00\x46"s + codePage), LhaNames::Stored},
      {"cut in a size word", LhaBase(2, name + "\x07"), LhaNames::CutShort},
      {"not a header", std::string(40, 'x'), LhaNames::Stored},
      {"too short", "-lh0-", LhaNames::CutShort},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LhaHeaderNames(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.names)
        << c.what;
  }
  EXPECT_EQ(LhaHeaderNames(nullptr, 100), LhaNames::CutShort);
}

MemberBlockSource Bytes(const std::string& data, bool fail = false) {
  auto given = std::make_shared<bool>(false);
  return [data, fail, given](const void** p, size_t* n, int64_t* offset) {
    if (*given) return fail ? -1 : 0;
    *given = true;
    *p = data.data();
    *n = data.size();
    *offset = 0;
    return 1;
  };
}

TEST(MemberWriter, WritesRegularFilesBelowTheFolderOnly) {
  ScratchFolder scratch("writer");
  const std::string folder = scratch / "out";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string error;
  ASSERT_TRUE(WriteMemberFile(folder.c_str(), "a/b/c.mod", 5, 100, Bytes("hello"), &error)) << error;
  EXPECT_EQ(ReadFile(folder + "/a/b/c.mod"), "hello");
  struct stat st;
  ASSERT_EQ(stat((folder + "/a/b/c.mod").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  // An existing file is replaced.
  ASSERT_TRUE(WriteMemberFile(folder.c_str(), "a/b/c.mod", -1, 100, Bytes("again"), &error)) << error;
  EXPECT_EQ(ReadFile(folder + "/a/b/c.mod"), "again");

  // A link in the way is removed, never followed.
  ASSERT_EQ(symlink(scratch.Path().c_str(), (folder + "/link").c_str()), 0);
  ASSERT_TRUE(WriteMemberFile(folder.c_str(), "link/through.mod", 1, 100, Bytes("x"), &error)) << error;
  struct stat linkStat;
  ASSERT_EQ(lstat((folder + "/link").c_str(), &linkStat), 0);
  EXPECT_TRUE(S_ISDIR(linkStat.st_mode));
  EXPECT_NE(lstat((scratch / "through.mod").c_str(), &linkStat), 0);

  // Paths out of the folder or absolute ones are refused by the writer
  // itself; none of them leaves a file.
  const auto before = Tree(scratch.Path());
  const std::string absolute = scratch.Path() + "/abs.mod";
  for (const std::string& path :
       {std::string("../up.mod"), std::string("a/../../up.mod"), absolute, std::string("")}) {
    EXPECT_FALSE(WriteMemberFile(folder.c_str(), path.c_str(), 1, 100, Bytes("x"), &error)) << path;
  }
  EXPECT_EQ(Tree(scratch.Path()), before);

  // A read error, too many bytes, more or fewer than stated: the file it
  // began is removed.
  EXPECT_FALSE(WriteMemberFile(folder.c_str(), "broken.mod", -1, 100, Bytes("part", true), &error));
  EXPECT_FALSE(WriteMemberFile(folder.c_str(), "big.mod", -1, 3, Bytes("toolong"), &error));
  EXPECT_FALSE(WriteMemberFile(folder.c_str(), "short.mod", 10, 100, Bytes("abc"), &error));
  EXPECT_FALSE(WriteMemberFile(folder.c_str(), "long.mod", 2, 100, Bytes("abc"), &error));
  EXPECT_FALSE(WriteMemberFile(folder.c_str(), "stated.mod", 200, 100, Bytes("abc"), &error));
  EXPECT_NE(error.find("stated.mod"), std::string::npos) << error;
  EXPECT_EQ(Tree(scratch.Path()), before);
  EXPECT_FALSE(WriteMemberFile((scratch / "missing").c_str(), "x.mod", 1, 100, Bytes("x"), &error));

  // The working directory is the caller's again afterwards.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  WriteMemberFile(folder.c_str(), "z.mod", 1, 100, Bytes("z"), &error);
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(cwd, after);
}

// The render and loader threads open relative paths while the window thread
// extracts: at no moment of a write, also not while its bytes are read, does
// a relative name resolve anywhere but in the working directory.
TEST(MemberWriter, TheWorkingDirectoryStaysAsItIsDuringTheWrite) {
  ScratchFolder scratch("writer-cwd");
  const std::string folder = scratch / "out", work = scratch / "work";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
  WriteFile(work + "/marker.txt", "here");
  tolvtest::InDirectory in(work);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  int blocks = 0;
  const std::string data(1000, 'd');
  auto source = [&](const void** p, size_t* n, int64_t* offset) {
    char now[4096];
    EXPECT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, cwd) << "block " << blocks;
    EXPECT_EQ(access("marker.txt", R_OK), 0) << "block " << blocks;
    if (blocks == 4) return 0;
    *p = data.data() + 250 * blocks;
    *n = 250;
    *offset = 250 * blocks++;
    return 1;
  };
  std::string error;
  for (const char* path : {"top.mod", "deep/er/inside.mod"}) {
    blocks = 0;
    ASSERT_TRUE(WriteMemberFile(folder.c_str(), path, 1000, 2000, source, &error)) << error;
    EXPECT_EQ(ReadFile(folder + "/" + path), data);
  }
  EXPECT_NE(access((folder + "/marker.txt").c_str(), F_OK), 0);
  EXPECT_EQ(access("deep", F_OK), -1) << "nothing written in the working directory";
}

// Only a regular file under the member's name is replaced, and only by a
// whole one; a folder, a link or a FIFO there stays and the write fails, as
// does a FIFO where a folder of the path belongs. Nothing of a failed write
// is left, not even the folders it made.
TEST(MemberWriter, OnlyARegularFileIsReplacedAndOnlyByAWholeOne) {
  ScratchFolder scratch("writer-kinds");
  const std::string folder = scratch / "out";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  WriteFile(folder + "/kept.mod", "old");
  WriteFile(scratch / "target.mod", "target");
  ASSERT_EQ(mkdir((folder + "/dir.mod").c_str(), 0700), 0);
  ASSERT_EQ(symlink((scratch / "target.mod").c_str(), (folder + "/link.mod").c_str()), 0);
  ASSERT_EQ(mkfifo((folder + "/fifo.mod").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  const auto before = Tree(scratch.Path());
  std::string error;
  for (const char* path : {"dir.mod", "link.mod", "fifo.mod", "fifo/in.mod"}) {
    EXPECT_FALSE(WriteMemberFile(folder.c_str(), path, 1, 100, Bytes("x"), &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_FALSE(WriteMemberFile(folder.c_str(), "kept.mod", 5, 100, Bytes("par", true), &error));
  EXPECT_FALSE(WriteMemberFile(folder.c_str(), "new/er/x.mod", 5, 100, Bytes("abc"), &error));
  EXPECT_EQ(Tree(scratch.Path()), before);
  EXPECT_EQ(ReadFile(folder + "/kept.mod"), "old");
  EXPECT_EQ(ReadFile(scratch / "target.mod"), "target");

  // A member name as long as a file name may be is written as well.
  const std::string longest = std::string(255, 'l');
  ASSERT_TRUE(WriteMemberFile(folder.c_str(), longest.c_str(), 1, 100, Bytes("l"), &error)) << error;
  EXPECT_EQ(ReadFile(folder + "/" + longest), "l");

  // A file where a folder belongs goes; "." and empty names are skipped.
  WriteFile(folder + "/was-file", "f");
  ASSERT_TRUE(WriteMemberFile(folder.c_str(), "./was-file//x.mod", 1, 100, Bytes("y"), &error)) << error;
  EXPECT_EQ(ReadFile(folder + "/was-file/x.mod"), "y");
}

}  // namespace
