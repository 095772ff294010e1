// The settings store on real files: key lookup, integer and string values,
// pair enumeration, line ends and over-long lines, and a missing file.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/TextLines.h"
#include "support/Scratch.h"

namespace {

// A settings store over a file holding text.
CSettings Store(const std::string& text, const std::string& name = "s.ini") {
  // The store is given only the path; lookups then read the text just written there.
  const std::string path = tolvtest::ScratchDir("settings") + "/" + name;
  tolvtest::WriteBytes(path, text);
  CSettings s;
  s.SetPath(path.c_str());
  return s;
}

// GetInt's return value is dropped here, so -77 is what tells a default apart from a value read.
int32_t Int(const CSettings& s, const char* section, const char* key, int32_t def = -77) {
  int32_t v = 0;
  s.GetInt(section, key, &v, def);
  return v;
}

// The 1100-byte buffer must be longer than the longest value expected, MaxLine - 5 characters;
// otherwise the long-line check would measure this buffer's cut instead of the store's.
std::string Str(const CSettings& s, const char* section, const char* key, const char* def = "dflt") {
  char v[1100];
  s.GetString(section, key, v, sizeof v, def);
  return v;
}

struct IntCase {
  const char* value;
  int32_t expected;  // -77: the default stays
};

// The cases show how a value is read: "0x" starts hex, a leading 0 means octal ("010" is 8), a
// sign and leading spaces are taken, and trailing text is ignored. Values out of range are
// clamped: "0xFFFFFFFF" is 4294967295 and gives INT32_MAX. "0x" gives 0 from its leading zero.
TEST(Settings, IntegersReadAsPercentI) {
  const IntCase cases[] = {
      {"900", 900},
      {"0x384", 900},
      {"010", 8},
      {"-5", -5},
      {"+12", 12},
      {"  7", 7},
      {"5 ;comment", 5},
      {"12abc", 12},
      {"abc", -77},
      {"", -77},
      {"0", 0},
      {"0x", 0},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      {"0xFFFFFFFF", INT32_MAX},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
  };
  for (const IntCase& c : cases) {
    CSettings s = Store(std::string("[tolv]\nk=") + c.value + "\n");
    int32_t v = 0;
    // GetInt returns 1 whenever the key is present, even for "abc" or "", where the default stays.
    // The return value means found, not parsed.
    EXPECT_EQ(s.GetInt("tolv", "k", &v, -77), 1) << c.value;
    EXPECT_EQ(v, c.expected) << c.value;
  }
}

// The cases below fix these rules. A key before any section belongs to none. A leading ';'
// comments a line out, and a leading space makes the key unmatched. Keys and section names are
// case-sensitive, and a section name must match whole. A value keeps its ';' text. A header with
// trailing text still opens the section, and a repeated section is searched too, but the first "e"
// in the file wins over later ones.
TEST(Settings, KeyLookupRules) {
  const CSettings s = Store(
      "; a comment\n"
      "a=outside\n"
      "[tolv]\n"
      ";b=commented\n"
      " c=indented\n"
      "D=upper\n"
      "d=lower ;kept\n"
      "e=first\n"
      "e=second\n"
      "[video]\n"
      "f=video\n"
      "[tolv] trailing text\n"
      "e=third\n"
      "g=later tolv\n"
      "[TOLV]\n"
      "h=other case\n"
      "[tolvx]\n"
      "i=prefix section\n");
  EXPECT_EQ(Str(s, "tolv", "a"), "dflt");  // before any section
  EXPECT_EQ(Str(s, "tolv", "b"), "dflt");
  EXPECT_EQ(Str(s, "tolv", "c"), "dflt");
  EXPECT_EQ(Str(s, "tolv", "d"), "lower ;kept");
  EXPECT_EQ(Str(s, "tolv", "D"), "upper");
  EXPECT_EQ(Str(s, "tolv", "e"), "first");
  EXPECT_EQ(Str(s, "tolv", "f"), "dflt");
  EXPECT_EQ(Str(s, "video", "f"), "video");
  EXPECT_EQ(Str(s, "tolv", "g"), "later tolv");  // the second tolv section
  EXPECT_EQ(Str(s, "tolv", "h"), "dflt");
  EXPECT_EQ(Str(s, "tolv", "i"), "dflt");
  char v[8] = "x";
  // With a null default, a missing key gives an empty string and returns 0.
  EXPECT_EQ(s.GetString("tolv", "missing", v, sizeof v, nullptr), 0);
  EXPECT_STREQ(v, "");
  EXPECT_EQ(s.GetString("tolv", "e", v, sizeof v, nullptr), 1);
  EXPECT_EQ(Int(s, "tolv", "d"), -77);  // found, but no number
}

// The CR of a CRLF line end is stripped. The 3000-character line is cut at MaxLine, so its value
// is MaxLine - 5 characters after "long=", and the key on the next line is still found.
TEST(Settings, LineEndsAndLongLines) {
  const std::string piece(CSettings::MaxLine, 'x');
  const std::string longLine = "long=" + std::string(2995, 'v');  // 3000 characters
  const CSettings s =
      Store("[tolv]\r\na=1\r\nb=text\r\n" + longLine + "\r\n" + "c=after\r\n[video]\r\nd=0x10\r\n");
  EXPECT_EQ(Int(s, "tolv", "a"), 1);
  EXPECT_EQ(Str(s, "tolv", "b"), "text");  // no CR in the value
  EXPECT_EQ(Str(s, "tolv", "long"), std::string(CSettings::MaxLine - 5, 'v'));
  EXPECT_EQ(Str(s, "tolv", "c"), "after");
  EXPECT_EQ(Int(s, "video", "d"), 16);

  // A piece of an over-long line is a line of its own: it can be a key line.
  const CSettings t = Store("[tolv]\nz=" + std::string(CSettings::MaxLine - 2, 'q') + "k=piece\n");
  // "z=" plus MaxLine - 2 q's fills exactly one piece, so "k=piece" starts the next piece and is
  // read as a key line.
  EXPECT_EQ(Str(t, "tolv", "k"), "piece");
}

// The buffer of 4 holds 3 bytes and a terminator. "ab" plus the two-byte character (lead byte
// 0x82) would need 4 bytes, so the cut falls before that character. Plain "12345" is cut to "123".
TEST(Settings, StringsAreCutToTheBufferWholeCharacters) {
  const CSettings s = Store("[tolv]\nk=ab\x82\xa0z\nm=12345\n");
  char v[4];
  EXPECT_EQ(s.GetString("tolv", "k", v, sizeof v, nullptr), 1);
  EXPECT_STREQ(v, "ab");  // the two-byte character does not fit whole
  EXPECT_EQ(s.GetString("tolv", "m", v, sizeof v, nullptr), 1);
  EXPECT_STREQ(v, "123");
}

// A header's own line can carry a pair ("[extensions]x"). Leading spaces stay in a name, and a
// whitespace-only name counts. Comment lines, an empty name, a name containing ';' and a line with
// no '=' are skipped. The value is everything after the first '='. The second [extensions] section
// continues the numbering.
TEST(Settings, PairEnumeration) {
  const CSettings s = Store(
      "[extensions]x=header\n"
      "mod=loadmod,extra\n"
      "; comment=no\n"
      " xm=loadxm\n"
      "=first column\n"
      "a;b=no pair\n"
      "c=d;e=f\n"
      "  \t=blank name\n"
      "noequals\n"
      "[other]\n"
      "o=other\n"
      "[extensions]\n"
      "it=loadit\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"[extensions]x", "header"}, {"mod", "loadmod,extra"}, {" xm", "loadxm"}, {"c", "d;e=f"},
      {"  \t", "blank name"},      {"it", "loadit"}};
  char name[64], value[64];
  for (size_t n = 0; n < expected.size(); ++n) {
    ASSERT_EQ(s.GetIniPair("extensions", int32_t(n), name, sizeof name, value, sizeof value), 1) << n;
    EXPECT_EQ(name, expected[n].first);
    EXPECT_EQ(value, expected[n].second);
  }
  EXPECT_EQ(s.GetIniPair("extensions", int32_t(expected.size()), name, sizeof name, value, sizeof value), 0);
  // An index past the last pair, or a negative one, returns 0.
  EXPECT_EQ(s.GetIniPair("extensions", -1, name, sizeof name, value, sizeof value), 0);
  int32_t seen = 0;
  // The first callback returns true (1 < 2) and the second false (2 < 2). The call returns 2, so
  // the pair at which it stopped is counted.
  EXPECT_EQ(s.ForEachIniPair("extensions", [&](const char*, const char*) { return ++seen < 2; }), 2);
}

TEST(Settings, MissingOrUnreadableFileGivesDefaults) {
  const std::string dir = tolvtest::ScratchDir("settings");
  // An absent file, a folder and an empty path must all behave alike: defaults are written, GetInt
  // returns 0, and ForEachIniPair returns -1 rather than a count.
  for (const std::string& path : {dir + "/absent.ini", dir, std::string()}) {
    CSettings s;
    s.SetPath(path.c_str());
    EXPECT_FALSE(s.Readable());
    int32_t v = 0;
    EXPECT_EQ(s.GetInt("tolv", "mixbufsize", &v, 250), 0);
    EXPECT_EQ(v, 250);
    EXPECT_EQ(Str(s, "tolv", "mixingamp", "1.00"), "1.00");
    char name[8], value[8];
    EXPECT_EQ(s.GetIniPair("extensions", 0, name, sizeof name, value, sizeof value), 0);
    EXPECT_EQ(s.ForEachIniPair("extensions", [](const char*, const char*) { return true; }), -1);
  }
}

TEST(Settings, ProductFileInTheWorkingDirectory) {
  const std::string dir = tolvtest::ScratchDir("settings");
  tolvtest::WriteBytes(dir + "/tolv.ini", "[tolv]\nwavemix=0\n");
  // `here` holds the working directory at dir, so the relative IniPath "tolv.ini" finds the file
  // written there.
  tolvtest::InDirectory here(dir);
  CSettings s;
  s.SetNames("tolv");
  EXPECT_EQ(s.Product(), "tolv");
  EXPECT_EQ(s.IniPath(), "tolv.ini");
  EXPECT_TRUE(s.Readable());
  EXPECT_EQ(Int(s, "tolv", "wavemix"), 0);
}

// With a limit of 3, longer lines are split into 3-byte pieces. "abcdef" gives exactly two pieces,
// with no empty third. CRLF loses its CR, while a lone CR stays. A NUL ends a line's text, and the
// rest up to the newline is dropped. A last line without a newline is still delivered, and empty
// text gives no lines.
TEST(TextLines, PiecesLineEndsAndNul) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\rb\n", {"a\rb"}},  // a lone CR stays
      {"abcdefg\n", {"abc", "def", "g"}},
      {"abcdef\n", {"abc", "def"}},
      {std::string("a\0b\nx", 5), {"a", "x"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    ForEachTextLine(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), 3, [&](char* line) {
      got.push_back(line);
      return true;
    });
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

}  // namespace
