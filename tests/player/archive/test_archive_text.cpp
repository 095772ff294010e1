// Member-name checks, the console line reader, the member path splitter and
// the open requests member paths name: tables of the cases that matter, including the bytes that
// must never pair with a lead byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "player/archive/ConsoleLine.h"
#include "player/archive/MemberName.h"
#include "player/faces/OpenRequest.h"

namespace {

struct NameCase {
  const char* what;
  std::string name;
  bool safe;
};

TEST(MemberName, RefusesEveryNameThatCouldLeaveTheFolderOrBreakAPath) {
  // "255 bytes" is 251 'a's plus ".mod". One byte more is refused, so 255 is the longest accepted
  // name.
  const NameCase cases[] = {
      {"plain", "song.mod", true},
      {"in a folder", "dir/sub/song.mod", true},
      {"backslash folder", "dir\\song.mod", true},
      {"three dots", ".../x", true},
      {"dots in a name", "a..b/c..", true},
      {"kana with trail 0x5C", "\x83\x5C\x83\x93\x83\x4F.mod", true},
      {"trail 0x5C then dotdot", "\x83\x5C..", true},  // one component "ソ.."
      {"single-byte kana", "\xB1\xB2.mod", true},
      {"255 bytes", std::string(251, 'a') + ".mod", true},
      {"256 bytes", std::string(252, 'a') + ".mod", false},
      {"empty", "", false},
      {"dotdot", "..", false},
      {"dotdot first", "../x", false},
      {"dotdot inside", "a/../../x", false},
      {"dotdot last", "a/..", false},
      {"backslash dotdot", "..\\x", false},
      {"backslash dotdot inside", "a\\..\\x", false},
      {"absolute", "/abs", false},
      {"leading backslash", "\\abs", false},
      {"drive", "C:\\x", false},
      {"drive lower", "c:x", false},
      {"control byte",
       "a\x01"
       "b",
       false},
      {"line feed", "a\nb", false},
      {"carriage return", "a\rb", false},
      {"tab", "a\tb", false},
      {"delete", "a\x7F", false},
      {"double quote", "a\"b", false},
  };
  for (const NameCase& c : cases) EXPECT_EQ(IsSafeMemberName(c.name), c.safe) << c.what;
  // The string is built with an explicit length of 3, since a literal would end at the zero byte.
  EXPECT_FALSE(IsSafeMemberName(std::string("a\0b", 3))) << "zero byte";
}

TEST(MemberName, PathUsesSlashesExceptForTrailBytes) {
  EXPECT_EQ(MemberPath("dir\\sub/song.mod"), "dir/sub/song.mod");
  // The backslash right after 0x83 is that character's trail byte and stays. Only the second
  // backslash becomes '/'.
  EXPECT_EQ(MemberPath("\x83\x5C\\x"), "\x83\x5C/x");
  EXPECT_EQ(MemberPath("plain"), "plain");
}

// A '\\' right after a lead byte (0x80..0x9F, 0xE0..0xFF) is that
// character's trail byte, never a separator: it stays in the path and a
// ".." after it is part of the same component.
TEST(MemberName, TrailBackslashAtTheEdgesOfTheLeadRanges) {
  const struct {
    unsigned char byte;
    bool lead;
  } edges[] = {{0x7E, false}, {0x80, true}, {0x9F, true}, {0xA0, false},
               {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFF, true}};
  for (const auto& e : edges) {
    const std::string c(1, char(e.byte));
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(e.byte));
    // For example, 0xA0 is not a lead byte, so "\xA0\\x" becomes "\xA0/x", while 0x80 keeps its
    // backslash.
    EXPECT_EQ(MemberPath(c + "\\x"), c + (e.lead ? "\\x" : "/x"));
    // After a lead byte, "\\.." is part of one component and is safe. After any other byte, ".."
    // stands alone and is refused.
    EXPECT_EQ(IsSafeMemberName(c + "\\.."), e.lead);
    // 0x95 is a lead byte, so c becomes its trail byte. The backslash then separates, leaving ".."
    // as a component.
    EXPECT_FALSE(IsSafeMemberName("\x95" + c + "\\..")) << "as a trail byte it leads nothing";
  }
}

struct LineCase {
  const char* what;
  std::string text;
  std::string line;  // first line read
  std::string rest;  // text after it
};

TEST(ReadConsoleLine, LinesControlBytesAndEscapes) {
  const LineCase cases[] = {
      {"LF", "one\ntwo", "one", "two"},
      {"CR LF", "one\r\ntwo", "one", "two"},
      {"lone CR kept", "a\rb\n", "a\rb", ""},
      {"end of text", "last", "last", ""},
      {"dropped controls",
       "a\x07"
       "b\x0B"
       "c\x1A"
       "d\x1E"
       "e\n",
       "abcde", ""},
      {"backspace", "ab\bc\n", "ac", ""},
      {"backspace at start", "\b\bx\n", "x", ""},
      {"colour escape", "\x1B[1;32mSONG.MOD 100 80\n", "SONG.MOD 100 80", ""},
      {"escape ended by a low byte", "\x1B[1 x\n", " x", ""},
      {"escape at the end", "ab\x1B[12", "ab", ""},
      {"escape up to line feed", "\x1B[1\nx", "", "x"},
      {"kana pair", "\x83\x5C\n", "\x83\x5C", ""},
      {"lead byte before LF", "a\x83\nb", "a\x83", "b"},
      {"lead byte before CR LF", "a\x83\r\nb", "a\x83", "b"},
      {"lead byte at the end", "a\x83", "a\x83", ""},
      {"lead byte pairs with a backspace byte", "\x83\b\n", "\x83\b", ""},
  };
  for (const LineCase& c : cases) {
    char line[ConsoleLineSize];
    // The 'X' filling proves that ReadConsoleLine writes the terminator itself.
    std::memset(line, 'X', sizeof line);
    const char* rest = ReadConsoleLine(c.text.c_str(), line);
    ASSERT_NE(rest, nullptr) << c.what;
    EXPECT_EQ(std::string(line), c.line) << c.what;
    EXPECT_EQ(std::string(rest), c.rest) << c.what;
  }
}

TEST(ReadConsoleLine, EndsWithNullAndClearsTheLine) {
  char line[ConsoleLineSize] = "old";
  EXPECT_EQ(ReadConsoleLine(nullptr, line), nullptr);
  EXPECT_EQ(ReadConsoleLine("", line), nullptr);
  // Even on the nullptr result the line is cleared, not left as "old".
  EXPECT_STREQ(line, "");

  const char* text = "a\nb";
  const char* p = ReadConsoleLine(text, line);
  EXPECT_STREQ(line, "a");
  p = ReadConsoleLine(p, line);
  EXPECT_STREQ(line, "b");
  ASSERT_NE(p, nullptr);
  // After the last line, rest points at the terminator rather than being null. Only the next call
  // returns nullptr.
  EXPECT_EQ(*p, 0);
  EXPECT_EQ(ReadConsoleLine(p, line), nullptr);
}

TEST(ReadConsoleLine, LongLinesContinueOnTheNextLine) {
  char line[ConsoleLineSize];
  // 1021 bytes is one more than a line holds: the second read yields the single leftover 'x'.
  const std::string text = std::string(1021, 'x') + "\ny";
  const char* p = ReadConsoleLine(text.c_str(), line);
  EXPECT_EQ(std::strlen(line), ConsoleLineLimit);
  p = ReadConsoleLine(p, line);
  EXPECT_STREQ(line, "x");
  p = ReadConsoleLine(p, line);
  EXPECT_STREQ(line, "y");

  // Exactly the limit followed by its line feed is one line.
  const std::string full = std::string(ConsoleLineLimit, 'z') + "\nnext";
  p = ReadConsoleLine(full.c_str(), line);
  EXPECT_EQ(std::strlen(line), ConsoleLineLimit);
  // The line feed that follows a full line is used up by that line, so the next read starts at
  // "next".
  EXPECT_STREQ(p, "next");

  // A two-byte character that does not fit moves to the next line whole.
  const std::string kana = std::string(ConsoleLineLimit - 1, 'k') + "\x83\x5C";
  p = ReadConsoleLine(kana.c_str(), line);
  EXPECT_EQ(std::strlen(line), ConsoleLineLimit - 1);
  p = ReadConsoleLine(p, line);
  EXPECT_STREQ(line, "\x83\x5C");
}

TEST(SplitArchiveSpec, StopsAtTheLineFeedWithWholeCharacters) {
  char out[16];
  const char* text = "a.zip\nsong.mod";
  const char* p = SplitArchiveSpec(text, out);
  EXPECT_STREQ(out, "a.zip");
  // The result points at the '\n' itself, not past it.
  EXPECT_EQ(p, text + 5);

  const char* empty = "";
  // Empty text returns the same pointer, with out cleared.
  EXPECT_EQ(SplitArchiveSpec(empty, out), empty);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(SplitArchiveSpec(nullptr, out), nullptr);

  // A lead byte never swallows the terminator or the line feed.
  const char* dangling = "ab\x83";
  p = SplitArchiveSpec(dangling, out);
  // A lead byte with nothing after it is kept alone, and the result points at the terminator.
  EXPECT_EQ(p, dangling + 3);
  EXPECT_STREQ(out, "ab\x83");
  const char* beforeLf = "ab\x83\nm";
  p = SplitArchiveSpec(beforeLf, out);
  EXPECT_EQ(p, beforeLf + 3);
  EXPECT_EQ(*p, '\n');

  // A field too long for out is cut, never in a character, but passed whole.
  char small[4];
  const char* longField = "ab\x83\x5Cxyz\nm";
  p = SplitArchiveSpec(longField, small);
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(*p, '\n');
}

struct NamedCase {
  const char* what;
  std::string path;
  OpenKind kind;
  std::string file;  // the file, or the archive
  std::string member;
};

TEST(OpenRequest, AMemberPathNamesTheMemberAndAnyOtherPathAFile) {
  const NamedCase cases[] = {
      {"a file", "/songs/a.mod", OpenKind::File, "/songs/a.mod", ""},
      {"an empty name", "", OpenKind::File, "", ""},
      {"a member", "\n/songs/a.zip\nsub/a.mod", OpenKind::ArchiveMember, "/songs/a.zip", "sub/a.mod"},
      {"a Shift-JIS archive", "\n\x83\x5C.zip\na.mod", OpenKind::ArchiveMember, "\x83\x5C.zip", "a.mod"},
      // Members that cannot be extracted: nothing to play, nothing played.
      {"no second line feed", "\n/songs/a.zip", OpenKind::ArchiveMember, "", ""},
      {"an archive field too long", "\n" + std::string(5000, 'a') + "\na.mod", OpenKind::ArchiveMember, "",
       ""},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The 7 passed as formatId must come back unchanged in every case.
    const OpenRequest r = OpenRequest::Named(c.path.c_str(), 7);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.path, c.file);
    EXPECT_EQ(r.member, c.member);
    EXPECT_EQ(r.formatId, 7);
    // Every request, file or member, gets FailedLoadFades as its failure behaviour.
    EXPECT_EQ(r.failed, FailedLoadFades);
  }
}

}  // namespace
