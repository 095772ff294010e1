// What the loader plug-ins share: line helpers, saturating numbers and the
// lookup of file names written in songs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderFixtures.h"
#include "base/TextCopy.h"
#include "base/TextLines.h"
#include "plugins/loaders/common/NumberText.h"
#include "plugins/loaders/common/SongFiles.h"

namespace {

// The result points past the line ending. A 0x82 lead byte takes the next byte with it, even a
// newline. So "\x82\n\nx" skips the pair and ends at the second newline, position 3, and a lone
// lead byte stops at the terminator.
TEST(LoadersCommon, SkipLine) {
  struct Row {
    std::string text;
    size_t next;
  };
  for (const Row& r : std::vector<Row>{
           {"ab\ncd", 3}, {"ab\r\ncd", 4}, {"abc", 3}, {"\n", 1}, {"", 0}, {"\x82\n\nx", 3}, {"\x82", 1}}) {
    EXPECT_EQ(size_t(SkipLine(r.text.c_str()) - r.text.c_str()), r.next) << r.text;
  }
}

// The 8-byte buffer keeps at most 7 bytes, and the rest of a long line is dropped. By default only
// CRLF ends a line, so "two\nthree" becomes "two\nthr". The four two-byte characters keep three
// whole ones, 6 bytes, with no half pair. Passing true also splits at a lone newline. A last line
// with no ending is still returned.
TEST(LoadersCommon, SplitLine) {
  char line[8];
  const char* text = "one\r\ntwo\nthree\r\n\x82\xa0\x82\xa0\x82\xa0\x82\xa0tail\r\nend";
  std::vector<std::string> crlf, lf;
  for (const char* p = text; (p = SplitLine(p, line)) != nullptr;) crlf.push_back(line);
  for (const char* p = text; (p = SplitLine(p, line, true)) != nullptr;) lf.push_back(line);
  EXPECT_EQ(crlf, (std::vector<std::string>{"one", "two\nthr", "\x82\xa0\x82\xa0\x82\xa0", "end"}));
  EXPECT_EQ(lf, (std::vector<std::string>{"one", "two", "three", "\x82\xa0\x82\xa0\x82\xa0", "end"}));
  EXPECT_EQ(SplitLine("", line), nullptr);
  EXPECT_EQ(SplitLine(nullptr, line), nullptr);
}

TEST(LoadersCommon, CopyCut) {
  char out[6];
  // Three pairs need 7 bytes with the NUL, so only two fit in 6. In "ab\x82" the trailing lead
  // byte is dropped.
  CopyWholeChars(out, sizeof out, "\x82\xa0\x82\xa0\x82\xa0", HalfChar::Drop);
  EXPECT_STREQ(out, "\x82\xa0\x82\xa0");
  CopyWholeChars(out, sizeof out, "ab\x82", HalfChar::Drop);
  EXPECT_STREQ(out, "ab");
}

// ReadDigits moves the pointer past the digits and saturates at INT32_MAX. SaturatingAtoi skips
// white space, newlines included, takes a sign and stops at the first non-digit. ReadScanfInteger
// reads like %i: 0x means hex and a leading 0 means octal, so 017 is 15. "0x" and "08" read just
// the 0, and a failure leaves v at 7.
TEST(LoadersCommon, Numbers) {
  const char* p = "123x";
  EXPECT_EQ(ReadDigits(p), 123);
  EXPECT_STREQ(p, "x");
  p = "99999999999999";
  EXPECT_EQ(ReadDigits(p), INT32_MAX);
  EXPECT_EQ(SaturatingAtoi(" \n-99999999999"), INT32_MIN);
  EXPECT_EQ(SaturatingAtoi("+12ab"), 12);
  struct Row {
    const char* text;
    bool ok;
    int32_t value;
  };
  for (const Row& r : std::vector<Row>{{" 0x1f", true, 31},
                                       {"017", true, 15},
                                       {"-9", true, -9},
                                       {"0", true, 0},
                                       {"x", false, 7},
                                       {"", false, 7},
                                       {"0x", true, 0},
                                       {"08", true, 0}}) {
    int32_t v = 7;
    const char* q = r.text;
    EXPECT_EQ(ReadScanfInteger(q, v), r.ok) << r.text;
    EXPECT_EQ(v, r.value) << r.text;
  }
}

// The lookup matches each path part without regard to case and treats backslashes as separators.
// The result joins the song's folder without folding "..". Folders and empty names give "".
TEST(LoadersCommon, FindSongFile) {
  loadertest::TempDir dir("song_files");
  dir.Write("Wave/Kick.wav", "k");
  dir.Write("song/snare.WAV", "s");
  const std::string song = dir.File("song/x.bms");
  EXPECT_EQ(FindSongFile(song.c_str(), "snare.WAV"), dir.File("song/snare.WAV"));
  EXPECT_EQ(FindSongFile(song.c_str(), "SNARE.wav"), dir.File("song/snare.WAV"));
  EXPECT_EQ(FindSongFile(song.c_str(), "..\\wave\\KICK.WAV"), dir.File("song/../Wave/Kick.wav"));
  EXPECT_EQ(FindSongFile(song.c_str(), dir.File("wave/kick.wav").c_str()), dir.File("Wave/Kick.wav"));
  EXPECT_EQ(FindSongFile(song.c_str(), "absent.wav"), "");
  EXPECT_EQ(FindSongFile(song.c_str(), "Wave"), "");  // a folder is no file
  EXPECT_EQ(FindSongFile(song.c_str(), ""), "");
  // A sample goes to the device as found, else beside the song as written,
  // so that its load fails and names it.
  EXPECT_EQ(SampleFileToLoad(song.c_str(), "SNARE.wav"), dir.File("song/snare.WAV"));
  // An unfound name is joined to the song's folder with its backslashes turned to slashes. An
  // absolute name is kept as written, and with no song path the name is returned unchanged.
  EXPECT_EQ(SampleFileToLoad(song.c_str(), "se\\absent.wav"), dir.File("song/se/absent.wav"));
  EXPECT_EQ(SampleFileToLoad(song.c_str(), "/no/such.wav"), "/no/such.wav");
  EXPECT_EQ(SampleFileToLoad(song.c_str(), "Wave"), dir.File("song/Wave"));
  EXPECT_EQ(SampleFileToLoad(song.c_str(), ""), "");
  EXPECT_EQ(SampleFileToLoad(nullptr, "absent.wav"), "absent.wav");
  // The working directory comes second.
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  EXPECT_EQ(FindSongFile(song.c_str(), "wave/kick.wav"), "Wave/Kick.wav");
  EXPECT_EQ(FindSongFile(nullptr, "wave/kick.wav"), "Wave/Kick.wav");
  std::filesystem::current_path(cwd);
}

// A bare name has a stem before the suffix, which matches without regard to case. It has no slash,
// backslash or drive colon and nothing after the suffix, and null is refused.
TEST(LoadersCommon, BareLibraryNames) {
  EXPECT_TRUE(IsBareLibraryName("ym2151.hsp", ".hsp"));
  EXPECT_TRUE(IsBareLibraryName("A.HSP", ".hsp"));
  for (const char* bad : {".hsp", "a/b.hsp", "a\\b.hsp", "c:b.hsp", "b.hsp.so", "b.so", ""})
    EXPECT_FALSE(IsBareLibraryName(bad, ".hsp")) << bad;
  EXPECT_FALSE(IsBareLibraryName(nullptr, ".hsp"));
}

}  // namespace
