// The file selector's rules on their own: classification, list order,
// information texts, the header probe, documents, member names and the
// text viewer's line splitter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/demos/browsel/DisplayText.h"
#include "plugins/demos/browsel/FileItem.h"
#include "plugins/demos/browsel/FileProbe.h"
#include "plugins/demos/browsel/FileSelector.h"
#include "plugins/demos/browsel/TextViewer.h"
#include "support/Scratch.h"

namespace {

// Builds a table from the given lists in order, copying at most ListSize - 1 bytes of each and
// pairing it with its format id.
LoaderTable Loaders(std::vector<std::pair<std::string, int32_t>> lists) {
  LoaderTable t;
  for (const auto& [list, id] : lists) {
    std::strncpy(t.lists[t.count], list.c_str(), LoaderTable::ListSize - 1);
    t.formats[t.count++] = id;
  }
  return t;
}

// Name and title start as "x", so a probe that finds no title leaves "x" to see. The header is
// zero-padded to ProbeHeaderBytes plus one byte. The path names nothing on disk, so only the
// header bytes can decide the result.
FileItem Probe(const std::string& header, uint32_t flags, int32_t formatId = 0) {
  FileItem item;
  item.name = "x";
  item.title = "x";
  item.flags = flags;
  item.formatId = formatId;
  uint8_t h[ProbeHeaderBytes + 1] = {};
  std::memcpy(h, header.data(), std::min(header.size(), size_t(ProbeHeaderBytes)));
  ProbeHeader(item, h, "/nowhere/x", nullptr);
  return item;
}

// A name matching several lists takes the first: SONG.XM gets 0x103, not 0x999. Without loaders, a
// leading "xm", "MOD" or "s3m" gives 0x103, 0x101 or 0x102. The empty entries of "\n\nmid" still
// let mid match, but "a." is not listed. A backslash in a name does not hide the extension.
TEST(BrowselTables, ClassificationByLoaderListThenPrefixThenExtension) {
  const LoaderTable withXm = Loaders({{"mod\nxm\n", 0x103}, {"xm", 0x999}, {"\n\nmid", 0x200}});
  const LoaderTable none;
  struct Case {
    const char* name;
    const LoaderTable* loaders;
    bool listed;
    uint32_t flags;
    int32_t format;
  } const cases[] = {
      {"SONG.XM", &withXm, true, 0, 0x103},   {"xm.intro", &none, true, 0, 0x103},
      {"MOD.tune", &none, true, 0, 0x101},    {"s3m.x", &none, true, 0, 0x102},
      {"readme", &none, false, 0, 0},         {"a.JPG", &none, false, 0, 0},
      {"song.mid", &withXm, true, 0, 0x200},  {"a.demoplug", &none, true, ItemDemo, 0},
      {"a.HEP", &none, true, ItemEffect, 0},  {"a.hsp", &none, true, ItemSynth, 0},
      {"a.skin", &none, true, ItemSkin, 0},   {"a.hsk", &none, true, ItemSkin, 0},
      {"a.log", &none, true, ItemText, 0},    {"a.hpl", &none, true, ItemPlaylist, 0},
      {"a.htx", &none, true, ItemTexture, 0}, {"a.mdz", &none, true, ItemZip, 0},
      {"a.LZH", &none, true, ItemLha, 0},     {"a.rar", &none, true, ItemRar, 0},
      {"a.cab", &none, true, ItemCab, 0},     {"dir\\a.txt", &none, true, ItemText, 0},
      {"a.", &withXm, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Both outputs start at 1, so each listed case shows that both are written.
    uint32_t flags = 1;
    int32_t format = 1;
    EXPECT_EQ(ClassifyName(c.name, *c.loaders, flags, format), c.listed) << c.name;
    if (!c.listed) continue;
    EXPECT_EQ(flags, c.flags) << c.name;
    EXPECT_EQ(format, c.format) << c.name;
  }
}

TEST(BrowselTables, ListOrder) {
  auto make = [](const char* name, bool dir, uint32_t flags) {
    FileItem i;
    i.name = name;
    i.attributes = dir ? ItemDirectoryAttribute : 0;
    i.flags = flags;
    return i;
  };
  std::vector<FileItem> items = {make("Zed.mod", false, 0), make("alpha.demoplug", false, ItemDemo),
                                 make("beta", true, 0),     make("-dash", true, 0),
                                 make("..", true, 0),       make("B.mod", false, 0),
                                 make("b.mod", false, 0),   make("a.mod", false, 0)};
  std::sort(items.begin(), items.end(), ItemBefore);
  std::vector<std::string> names;
  for (const FileItem& i : items) names.push_back(i.name);
  EXPECT_EQ(names, (std::vector<std::string>{"..", "-dash", "beta", "alpha.demoplug", "a.mod", "B.mod",
                                             "b.mod", "Zed.mod"}));
}

TEST(BrowselTables, InformationTexts) {
  // 1500000 / 1048576 is 1.43, while 1436548 / 1024 is 1402.9, shown rounded as 1403KB. KB values
  // are padded to four characters. 3 << 31 bytes is 6144 MiB, so the size takes no 32-bit
  // overflow.
  EXPECT_EQ(SizeText(1500000), "1.43MB");
  EXPECT_EQ(SizeText(1436548), "1403KB");
  EXPECT_EQ(SizeText(0), "   0KB");
  EXPECT_EQ(SizeText(uint64_t(3) << 31), "6144.00MB");  // past 2 GiB
  struct Case {
    uint32_t flags;
    int32_t format;
    int16_t channels;
    const char* text;
    int32_t colour;
  } const cases[] = {
      {0, 0x410, 0, "   1KB  XCH MML", 30},
      {0, 0x535043, 8, "   1KB  8CH SPC", 30},
      {ItemDocument, 0x103, 32, "   1KB 32CH  XM DOC", 30},
      {0, 0x777, 4, "   1KB  4CH N/A", 30},
      {ItemZip, 0, 0, "   1KB ZIP-ARC", 138},
      {0x500, 0, 0, "   1KBUNDEFINDARCHIVE", 138},
      {ItemEffect, 0, 0, "   1KB EFCT", 128},
      {ItemEffect | ItemDemo, 0, 0, "   1KB?PLUG", 128},
      {ItemSkin, 0, 0, "   1KB SKIN", 129},
      {ItemText, 0, 0, "   1KB TEXT", 45},
      {ItemPlaylist, 0, 0, "   1KB PLST", 45},
      {ItemTexture, 0, 0, "   1KB HTX ", 46},
  };
  for (const Case& c : cases) {
    FileItem item;
    item.flags = c.flags;
    item.formatId = c.format;
    item.channels = c.channels;
    // 1000 bytes shows as 1KB. A format id of 0x777 with no name shows N/A, and channels 0 show as
    // X. ItemDocument adds DOC. An archive flag value without a name gives UNDEFINDARCHIVE, and an
    // effect that is also a demo shows ?PLUG.
    item.size = 1000;
    int32_t colour = 0;
    EXPECT_EQ(InformationText(item, colour), c.text);
    EXPECT_EQ(colour, c.colour) << c.text;
  }
  // A directory gets no text, only colour 137.
  FileItem dir;
  dir.attributes = ItemDirectoryAttribute;
  int32_t colour = 0;
  EXPECT_EQ(InformationText(dir, colour), "");
  EXPECT_EQ(colour, 137);
}

// The standard DOS stub message at offset 78 gives a generic title chosen by the flags, and a
// synth gets none. Other printable text at 78 becomes the title, lower-cased at its start. A zero
// byte there counts as a control byte. ELF headers get the same generic titles.
TEST(BrowselTables, HeaderProbe) {
  std::string stub(128, '\0');
  stub.replace(0, 2, "MZ");
  std::string standard = stub;
  standard.replace(78, 39, "This program cannot be run in DOS mode.");
  std::string own = stub;
  own.replace(78, 12, "Reverb v1.0!");
  own[78] = 'r';
  EXPECT_EQ(Probe(standard, ItemEffect).title, "EFFECT PLUGIN");
  EXPECT_EQ(Probe(standard, ItemDemo).title, "DEMO PLUGIN");
  EXPECT_EQ(Probe(standard, ItemSynth).title, "x");
  EXPECT_EQ(Probe(own, ItemEffect).title, "reverb v1.0!");
  EXPECT_EQ(Probe(stub, ItemEffect).title, "EFFECT PLUGIN");  // a control byte at 78
  EXPECT_EQ(Probe("\x7f"
                  "ELF\x02\x01",
                  ItemDemo)
                .title,
            "DEMO PLUGIN");
  EXPECT_EQ(Probe("\x7f"
                  "ELF\x02\x01",
                  ItemEffect)
                .title,
            "EFFECT PLUGIN");

  // A ZIP signature marks the item ItemZip, takes away ItemSkin and clears its format. The LHA
  // method mark is found at offset 2.
  FileItem zip = Probe(std::string("PK\x03\x04\x14", 5), ItemSkin, 0x101);
  EXPECT_EQ(zip.flags & (ItemArchiveMask | ItemSkin), ItemZip);
  EXPECT_EQ(zip.formatId, 0);
  EXPECT_EQ(Probe("xx-lh5-", 0).flags & ItemArchiveMask, ItemLha);
  EXPECT_EQ(Probe("MSCF", 0).flags & ItemArchiveMask, ItemCab);
  EXPECT_EQ(Probe("Rar!\x1a\x07", 0).flags & ItemArchiveMask, ItemRar);

  // A skin's ".title " line gives the title up to its CR LF, and a skin without one keeps "x". A
  // text's first line is cut to 64 bytes.
  EXPECT_EQ(Probe(".title My Skin\r\nloaddemo 1 a.demoplug\n", ItemSkin).title, "My Skin");
  EXPECT_EQ(Probe("loaddemo 1 a.demoplug\n", ItemSkin).title, "x");
  const std::string longLine(100, 'a');
  EXPECT_EQ(Probe(longLine + "\n", ItemText).title, std::string(64, 'a'));
  EXPECT_EQ(Probe("first\nsecond", ItemPlaylist).title, "first");
  EXPECT_EQ(Probe("first\rsecond", ItemText).title, "first");  // a lone CR ends it too
  // A lead byte takes the byte after it along, a line end too.
  EXPECT_EQ(Probe("ab\x82\ncd\nef", ItemText).title, "ab\x82\ncd");
  // A two-byte character at the cut stays whole.
  EXPECT_EQ(Probe(std::string(63, 'a') + "\x93\xC7", ItemText).title, std::string(63, 'a'));

  // The TOLF title field starts at offset 20 and holds 32 bytes, so 40 T's are cut to 32.
  std::string tolf(128, '\0');
  tolf.replace(0, 4, "TOLF");
  tolf.replace(20, 40, std::string(40, 'T'));
  EXPECT_EQ(Probe(tolf, 0).title, std::string(32, 'T'));
  // A MOD-format title is the first 20 bytes, and four channels are assumed. Format 0x200 takes no
  // title from the header.
  FileItem mod = Probe("a tracker song name that is long", 0, 0x101);
  EXPECT_EQ(mod.title, "a tracker song name ");
  EXPECT_EQ(mod.channels, 4);
  EXPECT_EQ(Probe("unknown", 0, 0x200).title, "x");
}

// Half a Shift-JIS character at the end of a title field (its lead byte
// last within the field, its second byte past it) is left out, in every
// field a title is taken from.
TEST(BrowselTables, HalfACharacterAtTheEndOfATitleFieldIsLeftOut) {
  // Pads the start to ProbeHeaderBytes with zeros and writes text at offset at.
  auto header = [](const std::string& start, size_t at, const std::string& text) {
    std::string h = start;
    h.resize(ProbeHeaderBytes, '\0');
    h.replace(at, text.size(), text);
    return h;
  };
  const struct {
    const char* what;
    std::string header;
    uint32_t flags;
    int32_t formatId;
    std::string title;
  } cases[] = {
      {"MOD title, 20 bytes", header("", 0, std::string(19, 'm') + "\x82\xa0"), 0, 0x101,
       std::string(19, 'm')},
      {"TOLF title, 32 bytes", header("TOLF", 20, std::string(31, 'T') + "\x82\xa0"), 0, 0,
       std::string(31, 'T')},
      {"a plug-in's own stub text, to the header's end", header("MZ", 78, std::string(49, 'r') + "\x82"),
       ItemEffect, 0, std::string(49, 'r')},
      {"a skin's title line, to the header's end", header(".title ", 7, std::string(120, 'k') + "\x82"),
       ItemSkin, 0, std::string(120, 'k')},
      {"a text's first line, to the header's end", header("", 0, std::string(40, 'k') + "\x82"), ItemText, 0,
       std::string(40, 'k')},
      {"a text's first line, 64 bytes", header("", 0, std::string(63, 't') + "\x82\xa0"), ItemText, 0,
       std::string(63, 't')},
      // A UTF-8 character cut at the field's end goes too.
      {"MOD title, UTF-8", header("", 0, std::string(15, 'm') + "\xE3\x82\xBD\xE3\x82\xBD"), 0, 0x101,
       std::string(15, 'm') + "\x83\x5C"},
  };
  for (const auto& c : cases) {
    FileItem item = Probe(c.header, c.flags, c.formatId);
    EXPECT_EQ(item.title, c.title) << c.what;
  }
}

// The selector shows every text one way: names, the path line, titles and
// the text viewer's lines go through DisplayText.
TEST(BrowselTables, DisplayTextIsTheOneWayATextIsShown) {
  // UTF-8 becomes CP932, and valid CP932 stays as it is. 0x80, 0xFD, 0xFE and 0xFF begin no
  // character and become "?". With MayBeCut, a final lead byte is dropped. One complete UTF-8
  // character marks the text as UTF-8, so a cut tail after it goes. "abc\xE3\x81" holds no
  // complete UTF-8 character, and E3 81 reads as one whole CP932 pair.
  const struct {
    std::string bytes;
    TextEnd end;
    std::string shown;
  } cases[] = {
      {"plain", TextEnd::Whole, "plain"},
      {"\xE3\x82\xBD\xE3\x83\xB3\xE3\x82\xB0", TextEnd::Whole, "\x83\x5C\x83\x93\x83\x4F"},  // UTF-8
      {"\x83\x5C\x83\x93", TextEnd::Whole, "\x83\x5C\x83\x93"},                              // CP932
      // A byte that begins no Shift-JIS character does not take the next.
      {"bad\xffname.s3m", TextEnd::Whole, "bad?name.s3m"},
      {"\x80x\xfdy\xfez", TextEnd::Whole, "?x?y?z"},
      {"\x82\xff", TextEnd::Whole, "\x82\xff"},  // a lead byte takes any byte along
      {"ab\x82", TextEnd::Whole, "ab\x82"},
      // Cut at a bound: half a character goes.
      {"ab\x82", TextEnd::MayBeCut, "ab"},
      {"ab\xff", TextEnd::MayBeCut, "ab?"},
      {"\xE3\x82\xBD\xE3\x83", TextEnd::MayBeCut, "\x83\x5C"},
      {"\xE3\x82\xBD\xE3\x83", TextEnd::Whole, "\xE3\x82\xBD\xE3\x83"},
      {"abc\xE3\x81", TextEnd::MayBeCut, "abc\xE3\x81"},  // nothing says it is UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.bytes, c.end), c.shown) << c.bytes;
}

// A text file's first line in the TITLE column is the text viewer's first
// line (up to 64 bytes of it): UTF-8 shown as CP932 in both.
TEST(BrowselTables, ATextsTitleIsTheViewersFirstLine) {
  // kana30 is 90 UTF-8 bytes and shows as 60 CP932 bytes, so its title is the whole line. Of
  // kana50, only 128 bytes are read: 42 whole characters and 2 bytes more. Those show as 84 CP932
  // bytes, cut to 64.
  const std::string d = tolvtest::ScratchDir("browsel") + "/";
  std::string kana30, kana50;  // "ソ" in UTF-8, 3 bytes each
  for (int i = 0; i < 30; ++i) kana30 += "\xE3\x82\xBD";
  for (int i = 0; i < 50; ++i) kana50 += "\xE3\x82\xBD";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"short.txt", "\xE3\x82\xBD\xE3\x83\xB3\xE3\x82\xB0 title\nsecond line\n"},
      {"long.txt", kana30 + "\nsecond line\n"},       // 90 bytes of UTF-8, 60 of CP932
      {"longer.txt", kana50 + "\nsecond line\n"},     // past the 128 bytes read
      {"sjis.txt", "\x83\x5C\x83\x93\x83\x4F\nx\n"},  // CP932 already
  };
  // One DirectoryNames is passed to every ProbeItem call in the loop.
  DirectoryNames names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tolvtest::WriteBytes(d + c.name, c.text);
    FileItem item;
    item.name = c.name;
    item.flags = ItemText;
    ProbeItem(item, d, nullptr, names);
    TextViewer viewer;
    ASSERT_TRUE(viewer.Load((d + c.name).c_str()));
    ASSERT_GE(viewer.LineCount(), 1);
    const std::string first = viewer.Line(0);
    ASSERT_FALSE(item.title.empty());
    EXPECT_LE(item.title.size(), 64u);
    EXPECT_EQ(item.title, first.substr(0, item.title.size()));
    // The title is the viewer's first line cut to 64 bytes: it matches that line's start and has
    // its length, up to 64.
    EXPECT_EQ(item.title.size(), std::min<size_t>(first.size(), 64));
  }
}

// tune.doc is chosen although tune.txt also exists. SONG.TXT is found for song.mod, so case is
// ignored. When both a CP932 and a UTF-8 spelling of the extension exist, the CP932 name is
// returned.
TEST(BrowselTables, CompanionDocuments) {
  const std::string d = tolvtest::ScratchDir("browsel") + "/";
  tolvtest::WriteBytes(d + "tune.mod", "m");
  tolvtest::WriteBytes(d + "tune.txt", "t");
  tolvtest::WriteBytes(d + "tune.doc", "d");
  tolvtest::WriteBytes(d + "song.mod", "m");
  tolvtest::WriteBytes(d + "SONG.TXT", "t");
  tolvtest::WriteBytes(d + "kana.mod", "m");
  tolvtest::WriteBytes(d + "kana.\xE8\xAA\xAD", "k");
  tolvtest::WriteBytes(d + "sjis.mod", "m");
  tolvtest::WriteBytes(d + "sjis.\x93\xC7", "k");
  tolvtest::WriteBytes(d + "sjis.\xE8\xAA\xAD", "k");
  tolvtest::WriteBytes(d + "none.mod", "m");
  mkdir((d + "fake.mod").c_str(), 0700);
  mkdir((d + "dirdoc.txt").c_str(), 0700);
  tolvtest::WriteBytes(d + "dirdoc.mod", "m");
  DirectoryNames names;
  EXPECT_EQ(FindDocument(d, "tune.mod", names), d + "tune.doc");
  EXPECT_EQ(FindDocument(d, "song.mod", names), d + "SONG.TXT");
  EXPECT_EQ(FindDocument(d, "kana.mod", names), d + "kana.\xE8\xAA\xAD");
  EXPECT_EQ(FindDocument(d, "sjis.mod", names), d + "sjis.\x93\xC7");
  EXPECT_EQ(FindDocument(d, "none.mod", names), "");
  EXPECT_EQ(FindDocument(d, "dirdoc.mod", names), "");  // a directory is no document

  // ProbeItem answers 1 and marks the item probed, with a document. The title "m" is the whole
  // one-byte file read as a MOD title. A text item gets no document flag even though tune.doc
  // shares its stem.
  FileItem item;
  item.name = "tune.mod";
  item.formatId = 0x101;
  EXPECT_EQ(ProbeItem(item, d, nullptr, names), 1);
  EXPECT_TRUE(item.flags & ItemDocument);
  EXPECT_TRUE(item.flags & ItemProbed);
  EXPECT_EQ(item.title, "m");
  FileItem text;
  text.name = "tune.txt";
  text.flags = ItemText;
  ProbeItem(text, d, nullptr, names);
  EXPECT_FALSE(text.flags & ItemDocument);
  EXPECT_EQ(text.title, "t");
}

// Slashes and backslashes may separate parts, and ".." is rejected only as a whole part. Empty
// names, absolute paths, drive letters and control bytes are rejected, as is any name of 256 bytes
// or more. The field is 513 bytes and zero-filled.
TEST(BrowselTables, MemberNames) {
  struct Case {
    std::string name;
    bool safe;
  } const cases[] = {
      {"a.mod", true},
      {"dir/a.mod", true},
      {"dir\\a.mod", true},
      {"..a/b..", true},
      {"", false},
      {"../x.mod", false},
      {"a/../x.mod", false},
      {"a\\..\\x.mod", false},
      {"..", false},
      {"/a.mod", false},
      {"\\a.mod", false},
      {"C:\\b.mod", false},
      {"c:b.mod", false},
      {"a\nb.mod", false},
      {"a\x7f.mod", false},
      {"a\tb.mod", false},
      {std::string(255, 'a'), true},
      {std::string(256, 'a'), false},
      {std::string(300, 'a'), false},
  };
  for (const Case& c : cases) {
    char field[513] = {};
    std::memcpy(field, c.name.data(), std::min(c.name.size(), sizeof field - 1));
    EXPECT_EQ(IsSafeMemberName(field, sizeof field), c.safe) << c.name;
  }
  // Without a zero byte anywhere in the field, the name is rejected.
  char full[513];
  std::memset(full, 'a', sizeof full);  // no terminator inside the field
  EXPECT_FALSE(IsSafeMemberName(full, sizeof full));
}

TEST(BrowselTables, Directories) {
  // The last part is dropped and the trailing slash kept; the root is its own parent. DisplayText
  // with one argument treats the text as whole.
  EXPECT_EQ(ParentDirectory("/a/b/"), "/a/");
  EXPECT_EQ(ParentDirectory("/a/"), "/");
  EXPECT_EQ(ParentDirectory("/"), "/");
  EXPECT_EQ(DisplayText("plain"), "plain");
  EXPECT_EQ(DisplayText("\xE3\x82\xBD\xE3\x83\xB3\xE3\x82\xB0"), "\x83\x5C\x83\x93\x83\x4F");
  EXPECT_EQ(DisplayText("\x83\x5C\x83\x93"), "\x83\x5C\x83\x93");  // CP932 stays
}

TEST(BrowselTables, DriverSongsAreKeptAfterTheirOpen) {
  // Only the last part's own extension counts, with case ignored, so "/t.mdx/a", "mdx" and
  // "a.mdx.txt" are no driver songs.
  for (const char* name : {"/t/a.mdx", "/t/B.ZMS", "x.zmd"}) EXPECT_TRUE(IsDriverSong(name)) << name;
  for (const char* name : {"/t/a.mod", "/t.mdx/a", "mdx", "/t/a.mdx.txt", ""})
    EXPECT_FALSE(IsDriverSong(name)) << name;
}

// The buffer ends in two zero bytes. SplitTextLines returns the offset where each line starts and
// ends each line with a zero byte in the buffer itself, so reading each offset as a C string
// yields the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  buffer.push_back(0);
  std::vector<std::string> out;
  for (uint32_t at : SplitTextLines(buffer)) out.push_back(buffer.data() + at);
  return out;
}

TEST(BrowselTables, LineSplitter) {
  using V = std::vector<std::string>;
  // A final line feed adds no empty line, and an unterminated last line still counts. A CR stays
  // in its line, and each line feed in "\n\n" closes an empty line.
  EXPECT_EQ(Lines("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\nbc"), (V{"a", "bc"}));
  EXPECT_EQ(Lines(""), V{});
  EXPECT_EQ(Lines("a\r\nb\r\n"), (V{"a\r", "b\r"}));
  EXPECT_EQ(Lines("\n\n"), (V{"", ""}));
  // A lead byte takes the line feed along; one before the end takes nothing.
  EXPECT_EQ(Lines("\x93\nx\ny"), (V{"\x93\nx", "y"}));
  EXPECT_EQ(Lines("ab\x93"), (V{"ab\x93"}));
}

TEST(BrowselTables, LineCutAtTheRightEdge) {
  // The result is how many bytes fit in the given cells. A final CR is not counted, but a CR
  // inside the line is. A tab runs to cell 3, so b needs cell 4 and fits only in 5. A two-byte
  // character fits only whole, and a lone lead byte at the end is left out.
  EXPECT_EQ(FittingBytes("abcdef", 4), 4u);
  EXPECT_EQ(FittingBytes("ab\r", 10), 2u);
  EXPECT_EQ(FittingBytes("a\rb", 10), 3u);
  EXPECT_EQ(FittingBytes("a\tb", 4), 2u);  // the tab fills cells 1 ... 3
  EXPECT_EQ(FittingBytes("a\tb", 5), 3u);
  EXPECT_EQ(FittingBytes("abc\x93\xC7", 4), 3u);  // a two-byte character never halved
  EXPECT_EQ(FittingBytes("abc\x93\xC7", 5), 5u);
  EXPECT_EQ(FittingBytes("x\x93", 5), 1u);
}

}  // namespace
