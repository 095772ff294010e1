// Token, line, name and list helpers over Shift-JIS text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/TextHelpers.h"
#include "base/TextLines.h"

namespace {

// Two Shift-JIS characters whose trail bytes are a backslash (0x5C) and an
// ASCII letter: they must never be split or taken for separators.
const std::string kSo = "\x83\x5C";  // katakana "so"
// Both constants are two-byte characters; kSo's trail byte is 0x5C, the same value as a backslash,
// and kKa's trail byte is the ASCII letter J.
const std::string kKa = "\x83\x4A";  // katakana "ka"

// One NextToken case: hasRest tells whether NextToken returns a pointer at all, and rest is
// compared only then; quoted selects which mark is expected after the terminator.
struct TokenCase {
  const char* name;
  std::string text;
  std::string token;
  bool quoted;
  bool hasRest;
  std::string rest;  // when hasRest
};

class NextTokenTable : public testing::TestWithParam<TokenCase> {};

TEST_P(NextTokenTable, ReadsOneToken) {
  const TokenCase& c = GetParam();
  // A writable copy is needed because NextToken may rewrite bytes of its source, as the quoted
  // newline test shows.
  std::string buffer = c.text;
  char out[64];
  // Filling the buffer with 'x' makes the terminator and mark checks see only bytes NextToken
  // wrote, never leftover zeros.
  std::memset(out, 'x', sizeof out);
  char* rest = NextToken(buffer.data(), out);
  EXPECT_EQ(std::string(out), c.token);
  // NextToken leaves a mark right after the terminator: '"' for a quoted token, 0 otherwise; for
  // "\"a b\" c" the buffer holds "a b", 0, '"'.
  EXPECT_EQ(out[std::strlen(out) + 1], c.quoted ? '"' : 0);
  ASSERT_EQ(rest != nullptr, c.hasRest);
  if (c.hasRest) {
    EXPECT_EQ(std::string(rest), c.rest);
  }
}

// The lambda at the end names each instance after its name field, so those names must stay unique
// and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextTokenTable,
    testing::Values(TokenCase{"blanks_then_word", "  loaddemo 3", "loaddemo", false, true, " 3"},
                    TokenCase{"tab_separates", "\tab\tcd", "ab", false, true, "\tcd"},
                    TokenCase{"line_feed_is_something", "ab  \n", "ab", false, true, "  \n"},
                    TokenCase{"empty_token_at_line_feed_moves_on", "  \ncd", "", false, true, "cd"},
                    TokenCase{"blanks_after_token_only", "ab   ", "ab", false, false, ""},
                    TokenCase{"hash_comment", "  #comment", "", false, false, ""},
                    TokenCase{"semicolon_comment", "\t; x", "", false, false, ""},
                    TokenCase{"star_comment", "*x", "", false, false, ""},
                    TokenCase{"slashes_comment", "// x", "", false, false, ""},
                    TokenCase{"one_slash_is_a_token", "/x y", "/x", false, true, " y"},
                    TokenCase{"quoted", "\"a b\" c", "a b", true, true, " c"},
                    TokenCase{"quoted_unclosed", "\"a b", "a b", true, false, ""},
                    TokenCase{"quoted_tab_escape", "\"a\\tb\"", "a\tb", true, false, ""},
                    TokenCase{"other_escape_stays", "\"a\\qb\" x", "a\\qb", true, true, " x"},
                    TokenCase{"sjis_trail_backslash_stays", "\"" + kSo + "\"", kSo, true, false, ""},
                    // A trail byte 0x5C before n is examined like a backslash.
                    TokenCase{"sjis_trail_backslash_n_converts", "\"\x83\x5Cn\"", "\x83\n", true, false, ""},
                    TokenCase{"sjis_in_plain", kKa + "z w", kKa + "z", false, true, " w"},
                    TokenCase{"empty_text", "", "", false, false, ""}),
    [](const testing::TestParamInfo<TokenCase>& i) { return std::string(i.param.name); });

TEST(NextToken, NullTextGivesEmptyTokenAndNull) {
  char out[8] = "junk";
  // A null text still clears the output and gives null, so a loop reading token after token stops
  // there.
  EXPECT_EQ(NextToken(nullptr, out), nullptr);
  EXPECT_STREQ(out, "");
}

TEST(NextToken, QuotedNewlineIsWrittenIntoTheSourceToo) {
  char text[] = "\"x\\ny\" rest";
  char out[16];
  char* rest = NextToken(text, out);
  EXPECT_STREQ(out, "x\ny");
  EXPECT_EQ(text[3], '\n');  // the n itself became the line feed
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, " rest");
}

// With out[6] there is room for 6 − 2 = 4 token bytes, so "abcdefghij" yields "abcd", while the
// returned pointer still lies past all ten letters.
TEST(NextToken, LongTokenIsCutToTheBufferButConsumedWhole) {
  char text[] = "abcdefghij next";
  char out[6];  // 4 bytes of token, terminator, mark
  std::memset(out, 'x', sizeof out);
  char* rest = NextToken(text, out);
  EXPECT_STREQ(out, "abcd");
  EXPECT_EQ(out[5], 0);
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, " next");
}

TEST(NextToken, TwoByteCharacterIsNeverSplitByTheBound) {
  std::string text = "ab" + kKa + "c";
  char out[5];  // room for three token bytes: "ab" and not half of kKa
  // The bound is 5 − 2 = 3 bytes; "ab" plus kKa's lead byte would fit, but the two-byte character
  // is kept whole, so only "ab" is written.
  NextToken(text.data(), out);
  EXPECT_STREQ(out, "ab");
}

TEST(NextToken, ReadingTokenAfterTokenAlwaysEnds) {
  char text[] = "a b\n\n  c\n";
  char out[8];
  int tokens = 0;
  // The cap of 100 makes a NextToken that never returns null fail on the count instead of hanging
  // the test.
  for (char* p = text; p != nullptr && tokens < 100; ++tokens) p = NextToken(p, out);
  EXPECT_EQ(tokens, 6);  // a, b, one empty token per line feed (three), c
}

TEST(SplitTokens, CountsAndLeavesLaterOutputsAlone) {
  char text[] = "one two";
  char a[16], b[16], c[16] = "keep";
  // SplitTokens returns how many tokens it stored and writes no output beyond the last one it
  // filled.
  EXPECT_EQ(SplitTokens(text, a, b, c), 2);
  EXPECT_STREQ(a, "one");
  EXPECT_STREQ(b, "two");
  EXPECT_STREQ(c, "keep");
}

TEST(SplitTokens, FormsOfTwoThreeAndFour) {
  char t2[] = "a b c";
  char t4[] = "a b c d e";
  char t3[] = "a ; comment";
  char o1[8], o2[8], o3[8] = "keep", o4[8];
  // With only two outputs, "a b c" counts 2 and the third token is left unread.
  EXPECT_EQ(SplitTokens(t2, o1, o2), 2);
  EXPECT_EQ(SplitTokens(t4, o1, o2, o3, o4), 4);
  EXPECT_STREQ(o4, "d");
  std::strcpy(o3, "keep");
  EXPECT_EQ(SplitTokens(t3, o1, o2, o3), 2);  // the second output is the empty comment
  EXPECT_STREQ(o2, "");
  EXPECT_STREQ(o3, "keep");
  EXPECT_EQ(SplitTokens(nullptr, o1, o2), 0);
}

struct PathCase {
  std::string path, file, ext;
};

// GetFileName gives the part after the last backslash or slash; GetExtension gives what follows
// the last dot of that file name, so the dot of "folder.d" yields no extension and "dir/" yields
// two empty strings.
TEST(PathHelpers, FileNameAndExtension) {
  const PathCase cases[] = {
      {"C:\\songs\\tune.mod", "tune.mod", "mod"},
      {"songs/sub/tune.S3M", "tune.S3M", "S3M"},
      {"mixed/dir\\name.tar.gz", "name.tar.gz", "gz"},
      {"folder.d\\noext", "noext", ""},
      {"plain", "plain", ""},
      {"dir/", "", ""},
      {"dir" + kSo + "x.it", "dir" + kSo + "x.it", "it"},  // trail 0x5C is no separator
      {"a\\" + kSo + ".xm", kSo + ".xm", "xm"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(std::string(GetFileName(c.path.c_str())), c.file) << c.path;
    EXPECT_EQ(std::string(GetExtension(c.path.c_str())), c.ext) << c.path;
  }
}

// The separator form decides which bytes split: ShiftJis skips trail bytes, AnyByte treats every
// 0x5C as a backslash, and SlashOnly splits only at '/'.
TEST(PathHelpers, FileNameByEachFormOfSeparators) {
  struct {
    std::string path;
    PathSeparators separators;
    std::string file;
  } cases[] = {
      {"a\\b/c", PathSeparators::ShiftJis, "c"},
      {"dir" + kSo + "x", PathSeparators::ShiftJis, "dir" + kSo + "x"},
      {"dir" + kSo + "x", PathSeparators::AnyByte, "x"},  // the trail byte 0x5C separates
      {"a\\b/c", PathSeparators::AnyByte, "c"},
      {"a/b\\c", PathSeparators::SlashOnly, "b\\c"},
      {"a\\b", PathSeparators::SlashOnly, "a\\b"},
      {"/", PathSeparators::SlashOnly, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(GetFileName(c.path.c_str(), c.separators)), c.file) << c.path;
}

// MatchPrefix returns the prefix length when the text starts with it and 0 otherwise, an empty
// prefix also giving 0; a prefix ending in a lone lead byte counts only the bytes before it, so
// "q\x83" against "q" plus kKa gives 1.
TEST(MatchPrefix, LengthOrZero) {
  struct {
    std::string text, prefix;
    int result;
  } cases[] = {
      {"abcd", "abc", 3},
      {"abcd", "abd", 0},
      {"abcd", "", 0},
      {"ab", "abc", 0},
      {kKa + "x", kKa, 2},
      {"\x83\x4B"
       "x",
       kKa, 0},                // same lead, other trail
      {kKa + "x", "\x83", 0},  // cut lead byte: the length before it
      {"q" + kKa, "q\x83", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchPrefix(c.text.c_str(), c.prefix.c_str()), c.result) << c.text << "|" << c.prefix;
  }
}

// MatchName is a case-sensitive equality that returns 1 or 0 and reads a null name as the empty
// string.
TEST(MatchName, ExactAndNull) {
  EXPECT_EQ(MatchName("abc", "abc"), 1);
  EXPECT_EQ(MatchName("abc", "ABC"), 0);
  EXPECT_EQ(MatchName("", nullptr), 1);
  EXPECT_EQ(MatchName("a", nullptr), 0);
}

// MatchNoCase folds case only for single-byte ASCII letters, never for the trail byte of a
// two-byte character, and also reads null as "".
TEST(MatchNoCase, SingleByteLettersOnly) {
  EXPECT_EQ(MatchNoCase("Default.EfctPlug", "default.efctplug"), 1);
  EXPECT_EQ(MatchNoCase("abc", "abd"), 0);
  EXPECT_EQ(MatchNoCase("ab", "abc"), 0);
  // Trail bytes 0x4A and 0x6A are different characters, not two cases.
  EXPECT_EQ(MatchNoCase("\x83\x4A", "\x83\x6A"), 0);
  EXPECT_EQ(MatchNoCase(nullptr, ""), 1);
}

// NextLine ends a line at LF or CRLF and drops that CR; a backspace deletes the byte before it, so
// "ab\bc" becomes "ac". After the last line it returns a pointer to the terminator, and only the
// call after that returns null.
TEST(NextLine, LineEndsAndBackspace) {
  const char text[] = "ab\bc\r\nsecond\rstill\nlast";
  char line[32];
  const char* p = NextLine(text, line);
  EXPECT_STREQ(line, "ac");
  p = NextLine(p, line);
  EXPECT_STREQ(line, "second\rstill");  // a lone CR is kept
  p = NextLine(p, line);
  EXPECT_STREQ(line, "last");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, 0);
  EXPECT_EQ(NextLine(p, line), nullptr);
  EXPECT_EQ(NextLine(nullptr, line), nullptr);
}

TEST(NextLine, BackspaceAtLineStartAndBoundedBuffer) {
  char line[4];
  // A backspace with nothing before it deletes nothing; the 4-byte buffer holds 3 bytes, and the
  // rest of the line up to the line feed is skipped.
  const char* p = NextLine("\bxyz123\nq", line);
  EXPECT_STREQ(line, "xyz");  // cut at the buffer, the rest of the line skipped
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "q");
  std::string sjis = "ab" + kSo + "\n";  // the trail 0x5C goes with its lead
  char big[8];
  NextLine(sjis.c_str(), big);
  EXPECT_EQ(std::string(big), "ab" + kSo);
}

// IsInLineList returns 0 when the name equals some line of the list ignoring case and 1 otherwise;
// lines ending in CRLF match too, and a null or empty list matches nothing.
TEST(IsInLineList, ZeroWhenListed) {
  EXPECT_EQ(IsInLineList("MOD", "mod\ns3m"), 0);
  EXPECT_EQ(IsInLineList("s3m", "mod\r\nS3M\r\n"), 0);
  EXPECT_EQ(IsInLineList("xm", "mod\ns3m"), 1);
  EXPECT_EQ(IsInLineList("", "mod\n\ns3m"), 1);  // empty lines never match
  EXPECT_EQ(IsInLineList("mod", nullptr), 1);
  EXPECT_EQ(IsInLineList("mod", ""), 1);
}

}  // namespace
