// The playlist: the order of Next in both modes, the file format byte for
// byte in both directions, growth, and the command dispatch.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "player/playlist/PlayList.h"
#include "player/playlist/PlayListCommands.h"
#include "support/Scratch.h"

namespace {

const std::string kHeader =
    "; PlayList File (CPlayList Tue Aug  3 23:26:06 1999)\n"
    ";  fmt : [filename] (tab userdata) (tab userdata) ...\n";

// A fixed random source: the values in turn, again from the start.
PlayListRandom Fixed(std::vector<uint32_t> values) {
  size_t i = 0;
  return [values, i]() mutable { return values[i++ % values.size()]; };
}

// Adds name until the list refuses it; how many times it took it.
int32_t AddUntilRefused(CPlayList& list, const std::string& name) {
  int32_t taken = 0;
  while (list.Add(name.c_str()) >= 0) ++taken;
  return taken;
}

std::vector<int32_t> Picks(CPlayList& list, const PlayListRandom& random, int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(list.Next(random));
  return out;
}

TEST(PlayList, OrderMode) {
  CPlayList list;
  EXPECT_EQ(list.Next(nullptr), -1);
  for (const char* n : {"a", "b", "c"}) list.Add(n);
  EXPECT_EQ(Picks(list, nullptr, 7), (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
  list.Clear();
  EXPECT_EQ(list.Current(), -1);
  EXPECT_EQ(list.Next(nullptr), -1);
  list.Add("d");
  EXPECT_EQ(Picks(list, nullptr, 3), (std::vector<int32_t>{0, 0, 0}));  // one entry comes again
}

TEST(PlayList, RandomModeEveryEntryOncePerRound) {
  const std::vector<std::vector<uint32_t>> sources = {
      {0}, {1}, {2}, {0xFFFFFFFFu}, {0x7FFFFFFFu, 5}, {0, 1, 2, 3, 4, 5, 6}, {12345, 999, 31337}};
  for (int count = 1; count <= 4; ++count)
    for (const auto& values : sources) {
      CPlayList list;
      list.SetRandom(PlayListFlagRandom);
      for (int i = 0; i < count; ++i) list.Add("x");
      const std::vector<int32_t> picks = Picks(list, Fixed(values), count * 5);
      for (size_t i = 0; i < picks.size(); ++i) {
        ASSERT_GE(picks[i], 0);
        ASSERT_LT(picks[i], count);
        if (i > 0 && count > 1) {
          EXPECT_NE(picks[i], picks[i - 1]) << count << " " << i;
        }
      }
      for (int round = 0; round < 5; ++round) {
        std::vector<bool> seen(size_t(count), false);
        for (int k = 0; k < count; ++k) seen[size_t(picks[size_t(round * count + k)])] = true;
        for (int k = 0; k < count; ++k) EXPECT_TRUE(seen[size_t(k)]) << count << " round " << round;
      }
    }
}

TEST(PlayList, RandomWithTwoEntriesAlternates) {
  for (const auto& values : std::vector<std::vector<uint32_t>>{{0}, {1}, {7, 8, 9}}) {
    CPlayList list;
    list.SetRandom(1);
    list.Add("a");
    list.Add("b");
    const std::vector<int32_t> picks = Picks(list, Fixed(values), 8);
    for (size_t i = 1; i < picks.size(); ++i) EXPECT_NE(picks[i], picks[i - 1]);
  }
}

// Option 33 reaches SetRandom as the user set it: any value but 0 is the
// random order. A source that always draws 1 makes the first pick 1
// (at random) rather than 0 (in order).
TEST(PlayList, AnyNonZeroValueIsRandom) {
  const struct {
    int32_t value;
    int32_t flags, first;
  } cases[] = {{0, 0, 0},
               {1, PlayListFlagRandom, 1},
               {2, PlayListFlagRandom, 1},
               {33, PlayListFlagRandom, 1},
               {-1, PlayListFlagRandom, 1},
               {0x100, PlayListFlagRandom, 1}};
  for (const auto& c : cases) {
    CPlayList list;
    for (const char* n : {"a", "b", "c"}) list.Add(n);
    list.SetRandom(c.value);
    EXPECT_EQ(list.Flags(), c.flags) << c.value;
    EXPECT_EQ(list.Next(Fixed({1})), c.first) << c.value;
  }
}

TEST(PlayList, EntriesAndGrowth) {
  CPlayList list;
  EXPECT_EQ(list.Add(nullptr), -1);
  // A name as long as a file line holds whole, and no longer.
  const std::string longName(CPlayList::NameField, 'n');
  EXPECT_EQ(list.Add((longName + "n").c_str()), -1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.PoolUsed(), 0);
  EXPECT_EQ(list.Add(longName.c_str()), 0);
  EXPECT_EQ(list.PoolUsed(), 271);
  for (int i = 1; i < 40; ++i) EXPECT_EQ(list.Add(("e" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(list.Capacity(), 64);
  EXPECT_EQ(list.Name(0), longName);
  EXPECT_STREQ(list.Name(39), "e39");
  EXPECT_EQ(list.Name(40), nullptr);

  char out[4];
  EXPECT_EQ(list.GetName(39, out, sizeof out), 1);
  EXPECT_STREQ(out, "e39");
  EXPECT_EQ(list.GetName(0, out, sizeof out), 1);
  EXPECT_STREQ(out, "nnn");
  EXPECT_EQ(list.GetName(40, out, sizeof out), 0);
  EXPECT_EQ(list.GetName(-1, out, sizeof out), 0);
  list.Add("\x82\xa0\x82\xa2");
  EXPECT_EQ(list.GetName(40, out, sizeof out), 1);
  EXPECT_STREQ(out, "\x82\xa0");  // never half a character

  int32_t v = -1;
  EXPECT_EQ(list.GetUserData(1, 0, &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(list.SetUserData(1, 7, 42), 1);
  EXPECT_EQ(list.GetUserData(1, 7, &v), 1);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(list.SetUserData(1, 8, 1), 0);
  EXPECT_EQ(list.SetUserData(1, -1, 1), 0);
  EXPECT_EQ(list.SetUserData(41, 0, 1), 0);
  EXPECT_EQ(list.GetUserData(41, 0, &v), 0);

  EXPECT_EQ(list.PoolCapacity(), 4096);
  while (list.PoolCapacity() == 4096) ASSERT_GE(list.Add(longName.c_str()), 0);
  EXPECT_EQ(list.PoolCapacity(), 8192);

  // The pool keeps its size over Clear; new entries start unmarked.
  list.Next(nullptr);
  list.Clear();
  EXPECT_EQ(list.PoolCapacity(), 8192);
  list.Add("fresh");
  EXPECT_EQ(list.Entry(0)->flags & EntryPlayed, 0);
}

// A list loaded again and again, as choosing it in the file selector does,
// or filled and cleared again and again, holds every entry each time: the
// names of the list before are given back.
TEST(PlayList, ClearingOrReplacingAListGivesItsNamesBack) {
  const std::string path = tolvtest::ScratchDir("playlist") + "/again.lst";
  std::string text = kHeader;
  for (int i = 0; i < 100; ++i) text += std::string(197, 'a' + i % 26) + std::to_string(100 + i) + "\n";
  tolvtest::WriteBytes(path, text);
  CPlayList loaded;
  testing::internal::CaptureStderr();
  int32_t fewest = 100;
  for (int round = 0; round < 800; ++round) {
    loaded.Load(path.c_str(), 0);
    fewest = std::min(fewest, loaded.Count());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(fewest, 100);
  if (loaded.Count() == 100) {
    EXPECT_EQ(loaded.Name(99), std::string(197, 'a' + 99 % 26) + "199");
  }

  CPlayList added;
  const std::string name(200, 'n');
  fewest = 100;
  for (int round = 0; round < 800; ++round) {
    int32_t taken = 0;
    for (int i = 0; i < 100; ++i) taken += added.Add(name.c_str()) == i;
    fewest = std::min(fewest, taken);
    added.Clear();
  }
  EXPECT_EQ(fewest, 100) << "entries added in a round";
  // The bound is still on what one list holds: names of the longest kind
  // reach its bytes before its entries.
  const std::string longName(CPlayList::NameField, 'n');
  const int32_t most = AddUntilRefused(added, longName);
  EXPECT_LT(most, CPlayList::MaxEntries);
  added.Clear();
  EXPECT_EQ(AddUntilRefused(added, longName), most) << "cleared, the list takes as many again";
}

struct SaveCase {
  std::string name;
  int32_t user3;
  std::string line;
};

TEST(PlayListFile, SavedByteForByte) {
  const SaveCase cases[] = {
      {"a.mod", 0, "a.mod\n"},
      {"b.mod", 7, "b.mod\t0\t0\t0\t7\t0\t0\t0\t0\n"},
      {"x\ty.mod", 0, "x%09y.mod\n"},
      {"100%.mod", 0, "100%25.mod\n"},
      {"\x01\x1f\r", 0, "%01%1f%0d\n"},
      {"\xb1\xb2\xb3\xdf.mod", 0, "\xb1\xb2\xb3\xdf.mod\n"},  // half-width katakana
      {"\x82\xa0\x95\x5c.mid", 0, "\x82\xa0\x95\x5c.mid\n"},  // two-byte characters, one with '\'
      {"ab\x82", 0, "ab%82\n"},                               // a lead byte last
      {"\x82\tz", 0, "%82%09z\n"},                            // a lead byte never takes a TAB
      {"\x82%", 0, "\x82%\n"},                                // but pairs with any printable byte
      {";semi.mod", 0, "%3bsemi.mod\n"},                      // else it would read as a comment
      {"a;b", -5, "a;b\t0\t0\t0\t-5\t0\t0\t0\t0\n"},
      // The longest names, whole: a two-byte character last, every byte
      // escaped (765 bytes of line).
      {std::string(255, 'l'), 0, std::string(255, 'l') + "\n"},
      {std::string(253, 'l') + "\x82\xa0", 0, std::string(253, 'l') + "\x82\xa0\n"},
      {std::string(255, '\t'), 3,
       [] {
         std::string line;
         for (int i = 0; i < 255; ++i) line += "%09";
         return line + "\t0\t0\t0\t3\t0\t0\t0\t0\n";
       }()},
  };
  const std::string dir = tolvtest::ScratchDir("playlist");
  for (const SaveCase& c : cases) {
    CPlayList list;
    list.Add(c.name.c_str());
    list.SetUserData(0, 3, c.user3);
    const std::string path = dir + "/one.lst";
    ASSERT_EQ(list.Save(path.c_str()), 1);
    EXPECT_EQ(tolvtest::ReadBytes(path), kHeader + c.line) << c.name;

    // And back, whole.
    CPlayList back;
    back.Load(path.c_str(), 0);
    ASSERT_EQ(back.Count(), 1) << c.name;
    EXPECT_EQ(back.Name(0), c.name);
    int32_t v = 0;
    back.GetUserData(0, 3, &v);
    EXPECT_EQ(v, c.user3);
  }
}

struct LoadCase {
  const char* what;
  std::string text;
  std::vector<std::pair<std::string, std::vector<int32_t>>> entries;  // user values from 0
};

TEST(PlayListFile, Loaded) {
  const std::string name200(200, 'm');
  const LoadCase cases[] = {
      {"200-character name, TAB 5", name200 + "\t5\n", {{name200, {5}}}},
      {"comments, blank lines, CR LF", "; c\r\n\r\na\r\n;b\r\nc", {{"a", {}}, {"c", {}}}},
      {"TAB first", "\t7\n\n\tx\n", {{"", {7}}, {"", {0}}}},
      {"escapes", "%41%zz%4A%4\n", {{"A%zz%4A%4", {}}}},
      {"eight values at most", "n\t1\t2\t3\t4\t5\t6\t7\t8\t9\n", {{"n", {1, 2, 3, 4, 5, 6, 7, 8}}}},
      {"values clamped", "n\t99999999999\t-99999999999\t12x\t%35\n", {{"n", {INT32_MAX, INT32_MIN, 12, 5}}}},
      {"lead byte before TAB", "\x82\t5\n", {{"\x82", {5}}}},
      {"lead byte last", "z\x82\n", {{"z\x82", {}}}},
      {"over-long field", std::string(300, 'a') + "\t5\n", {{std::string(255, 'a'), {0, 5}}}},
      {"over-long line in pieces",
       std::string(1023, 'b') + "c\n",
       {{std::string(255, 'b'), {0, 0, 0, 0}}, {"c", {}}}},
  };
  const std::string path = tolvtest::ScratchDir("playlist") + "/in.lst";
  for (const LoadCase& c : cases) {
    tolvtest::WriteBytes(path, c.text);
    CPlayList list;
    list.Add("old");
    EXPECT_EQ(list.Load(path.c_str(), 0), 0);
    ASSERT_EQ(list.Count(), int32_t(c.entries.size())) << c.what;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(list.Name(int32_t(i)), c.entries[i].first) << c.what;
      for (int32_t k = 0; k < CPlayList::UserValues; ++k) {
        int32_t v = -1;
        list.GetUserData(int32_t(i), k, &v);
        const auto& want = c.entries[i].second;
        EXPECT_EQ(v, size_t(k) < want.size() ? want[size_t(k)] : 0) << c.what << " value " << k;
      }
    }
  }
}

// A small file may hold very many names: the list is bounded in entries and
// in bytes of names, and a file that would pass either bound is refused
// whole, with one line that says so.
TEST(PlayListFile, AFileBeyondTheBoundsIsRefusedWhole) {
  const std::string dir = tolvtest::ScratchDir("playlist");
  auto names = [](int count, size_t length) {
    std::string text(size_t(count) * (length + 1), '\n');
    for (size_t at = 0, i = 0; at < text.size(); at += length + 1, ++i)
      std::memset(&text[at], 'a' + int(i % 26), length);
    return text;
  };
  // A list of "old" alone, or one within 1000 bytes of the bytes of names
  // (61904 names of 255 bytes, 271 bytes each in the pool).
  const int32_t nearlyFull = (CPlayList::MaxPoolBytes - 1000) / 271;
  const std::string longName(CPlayList::NameField, 'o');
  const struct {
    const char* what;
    int32_t before;  // entries of the list before the load: 1 "old", or the long names
    std::string text;
    bool append;
    int32_t count;         // after the load
    uintmax_t sparse = 0;  // the file's size when it is made larger, unwritten
  } cases[] = {
      {"as many entries as the bound", 1, names(CPlayList::MaxEntries, 1), false, CPlayList::MaxEntries},
      {"one entry more", 1, names(CPlayList::MaxEntries + 1, 1), false, 1},
      {"five million one-byte names", 1, names(5000000, 1), false, 1},
      {"appended past the bound", 1, names(CPlayList::MaxEntries, 1), true, 1},
      {"appended past the bytes", nearlyFull, names(100, 1), true, nearlyFull},
      {"appended within the bytes", nearlyFull, names(10, 1), true, nearlyFull + 10},
      // More than the file read's own bound of 16 MB.
      {"17 MB of names", 1, names(65000, 260), false, 1},
      {"a file larger than any list", 1, names(3, 1), false, 1, uintmax_t(81) << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/list.lst";
    tolvtest::WriteBytes(path, c.text);
    if (c.sparse) std::filesystem::resize_file(path, c.sparse);
    CPlayList list;
    if (c.before == 1) {
      list.Add("old");
    } else {
      for (int32_t i = 0; i < c.before; ++i) ASSERT_EQ(list.Add(longName.c_str()), i);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(list.Load(path.c_str(), c.append ? 1 : 0), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(list.Count(), c.count);
    if (c.count == c.before) {
      EXPECT_EQ(list.Name(c.before - 1), c.before == 1 ? "old" : longName) << "the list is as it was";
      EXPECT_EQ(err, "tolv: " + path + ": more than 65536 entries or 16 MB of names, not loaded\n");
    } else {
      EXPECT_EQ(err, "");
    }
  }
  CPlayList full;
  for (int i = 0; i < CPlayList::MaxEntries; ++i) ASSERT_GE(full.Add("x"), 0);
  EXPECT_EQ(full.Add("x"), -1);
  // The longest names reach the bytes of names before the entries.
  CPlayList big;
  const int32_t most = AddUntilRefused(big, longName);
  EXPECT_EQ(most, CPlayList::MaxPoolBytes / 271) << "past the bytes of names";
  EXPECT_EQ(big.Add("short"), most);
}

TEST(PlayListFile, AppendMissingAndEmpty) {
  const std::string dir = tolvtest::ScratchDir("playlist");
  const std::string path = dir + "/list.lst";
  tolvtest::WriteBytes(path, kHeader + "a\nb\t0\t1\nc\n");
  CPlayList list;
  list.Load(path.c_str(), 1);
  list.Next(nullptr);
  list.Load(path.c_str(), 1);
  ASSERT_EQ(list.Count(), 6);
  EXPECT_STREQ(list.Name(4), "b");
  EXPECT_EQ(list.Entry(0)->flags & EntryPlayed, EntryPlayed);  // marks persist in append mode
  EXPECT_EQ(list.Load((dir + "/missing.lst").c_str(), 0), 0);
  EXPECT_EQ(list.Load(dir.c_str(), 0), 0);
  EXPECT_EQ(list.Load(nullptr, 0), 0);
  EXPECT_EQ(list.Count(), 6);  // unchanged

  CPlayList empty;
  EXPECT_EQ(empty.Save((dir + "/empty.lst").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/empty.lst"));

  // A save that cannot replace its target leaves it as it was and no
  // half-written file beside it.
  ASSERT_TRUE(std::filesystem::create_directory(dir + "/taken"));
  EXPECT_EQ(list.Save((dir + "/taken").c_str()), 0);
  EXPECT_EQ(list.Save((dir + "/no/such/folder.lst").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/taken"));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // Saving over a good file replaces it whole.
  ASSERT_EQ(list.Save(path.c_str()), 1);
  EXPECT_EQ(tolvtest::ReadBytes(path),
            kHeader + "a\nb\t0\t1\t0\t0\t0\t0\t0\t0\nc\na\nb\t0\t1\t0\t0\t0\t0\t0\t0\nc\n");

  // Through a symbolic link: the file it names is replaced, the link stays.
  std::filesystem::create_symlink("list.lst", dir + "/link.lst");
  CPlayList one;
  one.Add("one");
  ASSERT_EQ(one.Save((dir + "/link.lst").c_str()), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.lst"));
  EXPECT_EQ(tolvtest::ReadBytes(path), kHeader + "one\n");
}

// The file selector saves under a name of its own choice in the listed
// folder, where anyone who can write there may have planted a link: such a
// save never writes through it, and the file the link names stays as it was.
TEST(PlayList, ASaveUnderTheProgramsOwnNameDoesNotFollowALink) {
  const std::string dir = tolvtest::ScratchDir("playlist");
  tolvtest::WriteBytes(dir + "/victim.mod", "precious");
  std::filesystem::create_symlink("victim.mod", dir + "/halvoran.hpl");
  std::filesystem::create_symlink(dir + "/nowhere", dir + "/dangling.hpl");
  CPlayList list;
  CPlayListCommands commands(list, nullptr, nullptr);
  commands.Command(PlayListCmdAdd, "a.mod", 0);
  for (const char* name : {"/halvoran.hpl", "/dangling.hpl"}) {
    EXPECT_EQ(commands.Command(PlayListCmdSave, (dir + name).c_str(), 1), 0) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir + name)) << name;
  }
  EXPECT_EQ(tolvtest::ReadBytes(dir + "/victim.mod"), "precious");
  EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere"));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += !e.is_symlink();
  EXPECT_EQ(files, 1) << "no temporary file is left";
  // Without a link the name is written as any other, and a file saved
  // there before is replaced.
  std::filesystem::remove(dir + "/halvoran.hpl");
  EXPECT_EQ(commands.Command(PlayListCmdSave, (dir + "/halvoran.hpl").c_str(), 1), 1);
  EXPECT_EQ(commands.Command(PlayListCmdSave, (dir + "/halvoran.hpl").c_str(), 1), 1);
  EXPECT_EQ(tolvtest::ReadBytes(dir + "/halvoran.hpl"), kHeader + "a.mod\n");
  // A name the user picked follows its link, as before.
  std::filesystem::create_symlink("victim.mod", dir + "/picked.hpl");
  EXPECT_EQ(commands.Command(PlayListCmdSave, (dir + "/picked.hpl").c_str(), 0), 1);
  EXPECT_EQ(tolvtest::ReadBytes(dir + "/victim.mod"), kHeader + "a.mod\n");
}

// A save that writes nothing says so, naming the file and why, and leaves
// what is under the name as it was.
TEST(PlayListFile, ASaveThatFailsSaysWhy) {
  const std::string dir = tolvtest::ScratchDir("playlist");
  tolvtest::WriteBytes(dir + "/victim.mod", "precious");
  std::filesystem::create_symlink("victim.mod", dir + "/halvoran.hpl");
  std::filesystem::create_symlink(dir + "/nowhere", dir + "/dangling.hpl");
  std::filesystem::create_directory(dir + "/folder.hpl");
  const struct {
    std::string path;
    CPlayList::Link link;
    std::string shown;  // the path as the line names it
    std::string why;
  } cases[] = {
      {dir + "/halvoran.hpl", CPlayList::Link::Refuse, dir + "/halvoran.hpl",
       "a symbolic link is there (a name the player chose is never written through one)"},
      {dir + "/dangling.hpl", CPlayList::Link::Follow, dir + "/dangling.hpl",
       "a symbolic link that names no file is there"},
      {dir + "/folder.hpl", CPlayList::Link::Follow, dir + "/folder.hpl", "not a regular file"},
      {dir + "/none/list.hpl", CPlayList::Link::Follow, dir + "/none/list.hpl", "No such file or directory"},
      {dir + "/victim.mod/list.hpl", CPlayList::Link::Follow, dir + "/victim.mod/list.hpl",
       "Not a directory"},
      // A playlist inside an archive, as the file selector lists it.
      {"\n" + dir + "/songs.zip\nlist.hpl", CPlayList::Link::Follow, dir + "/songs.zip/list.hpl",
       "No such file or directory"},
  };
  CPlayList list;
  list.Add("a.mod");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    testing::internal::CaptureStderr();
    EXPECT_EQ(list.Save(c.path.c_str(), c.link), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tolv: " + c.shown + ": playlist not saved: " + c.why + "\n");
  }
  EXPECT_EQ(tolvtest::ReadBytes(dir + "/victim.mod"), "precious");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder.hpl"));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files += !e.is_symlink() && e.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file is left";
}

// A name longer than a file line holds is refused when it is added, with a
// line that says why: never saved cut, to be read back as another name or
// passed over. The list keeps what it had.
TEST(PlayListCommands, ANameTheFileCannotHoldWholeIsNotAdded) {
  CPlayList list;
  CPlayListCommands commands(list, nullptr, nullptr);
  const std::string fits = "/" + std::string(245, 'd') + "/song.mod";  // 255 bytes
  const std::string over = "/" + std::string(299, 'd') + "/song.mod";  // 308 bytes
  ASSERT_EQ(fits.size(), CPlayList::NameField);
  EXPECT_EQ(commands.Command(PlayListCmdAdd, fits.c_str(), 0), 1);
  const struct {
    std::string name, shown;
  } cases[] = {
      {over, over},
      {fits + "x", fits + "x"},
      {"\n/a.zip\n" + std::string(300, 'm'), "/a.zip/" + std::string(300, 'm')},  // a member
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(commands.Command(PlayListCmdAdd, c.name.c_str(), 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tolv: " + c.shown + ": not added to the playlist: a playlist name holds at most 255 bytes\n");
  }
  ASSERT_EQ(list.Count(), 1);
  const std::string path = tolvtest::ScratchDir("playlist") + "/long.hpl";
  ASSERT_EQ(commands.Command(PlayListCmdSave, path.c_str(), 0), 1);
  EXPECT_EQ(tolvtest::ReadBytes(path), kHeader + fits + "\n");

  // A full list refuses any name, and says so too.
  for (int32_t i = 1; i < CPlayList::MaxEntries; ++i) ASSERT_EQ(list.Add("x"), i);
  testing::internal::CaptureStderr();
  EXPECT_EQ(commands.Command(PlayListCmdAdd, "y.mod", 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tolv: y.mod: not added to the playlist: it holds 65536 entries or 16 MB of names\n");
}

TEST(PlayListCommands, Dispatch) {
  CPlayList list;
  std::vector<std::string> opened;
  CPlayListCommands commands(
      list,
      [&](const char* name) {
        opened.push_back(name);
        return true;
      },
      nullptr);
  EXPECT_EQ(commands.Command(PlayListCmdNext, nullptr, 0), 0);
  const std::string longName(255, 'w');
  EXPECT_EQ(commands.Command(PlayListCmdAdd, longName.c_str(), 0), 1);
  EXPECT_EQ(commands.Command(PlayListCmdAdd, "two.mod", 0), 1);
  EXPECT_EQ(commands.Command(PlayListCmdAdd, nullptr, 0), 0);
  EXPECT_EQ(commands.Command(PlayListCmdNext, nullptr, 0), 1);
  EXPECT_EQ(commands.PlayNext(), 1);
  EXPECT_EQ(opened, (std::vector<std::string>{longName, "two.mod"}));  // the whole name

  const std::string path = tolvtest::ScratchDir("playlist") + "/cmd.lst";
  EXPECT_EQ(commands.Command(PlayListCmdSave, path.c_str(), 0), 1);
  EXPECT_EQ(commands.Command(PlayListCmdClear, nullptr, 0), 1);
  EXPECT_EQ(list.Count(), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(commands.Command(PlayListCmdSave, path.c_str(), 0), 0);  // empty: the file stays
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tolv: " + path + ": playlist not saved: the playlist is empty\n");
  EXPECT_EQ(commands.Command(PlayListCmdLoad, path.c_str(), 0), 0);
  EXPECT_EQ(commands.Command(PlayListCmdLoad, path.c_str(), 1), 0);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Name(0), longName);  // the file holds it whole
  EXPECT_EQ(commands.Command(7, path.c_str(), 0), 0);
  EXPECT_EQ(commands.Command(34, path.c_str(), 0), 0);
  EXPECT_EQ(list.Count(), 4);
}

// Entries that fail to load are each tried once, passed over in the same
// call, then the list rests until something loads or the list changes.
TEST(PlayListCommands, AListWhoseEntriesFailIsTriedOnceThrough) {
  CPlayList list;
  std::vector<std::string> opened;
  std::vector<std::string> loadable;
  CPlayListCommands commands(
      list,
      [&](const char* name) {
        opened.push_back(name);
        return std::find(loadable.begin(), loadable.end(), name) != loadable.end();
      },
      nullptr);
  auto next = [&](int n) {
    std::vector<int32_t> results;
    for (int i = 0; i < n; ++i) results.push_back(commands.PlayNext());
    return results;
  };
  commands.Add("bad.mod");
  EXPECT_EQ(next(4), (std::vector<int32_t>{1, 0, 0, 0}));
  EXPECT_EQ(opened, (std::vector<std::string>{"bad.mod"}));

  // An added entry is tried; both failed: the list rests again.
  commands.Add("worse.mod");
  opened.clear();
  EXPECT_EQ(next(3), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(opened, (std::vector<std::string>{"worse.mod"}));

  // A song loaded from elsewhere: the list is tried once through again.
  commands.SongLoaded();
  opened.clear();
  EXPECT_EQ(next(3), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(opened, (std::vector<std::string>{"bad.mod", "worse.mod"}));

  // One entry that loads keeps the list going past those that fail, and
  // each call plays it.
  commands.Add("good.mod");
  loadable = {"good.mod"};
  opened.clear();
  EXPECT_EQ(next(3), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(opened, (std::vector<std::string>{"good.mod", "bad.mod", "worse.mod", "good.mod", "bad.mod",
                                              "worse.mod", "good.mod"}));

  // Cleared and filled anew: tried again.
  loadable.clear();
  EXPECT_EQ(next(2), (std::vector<int32_t>{1, 0}));
  commands.Clear();
  commands.Add("bad.mod");
  opened.clear();
  EXPECT_EQ(next(2), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(opened, (std::vector<std::string>{"bad.mod"}));
}

// Entries that do not load are passed over at once: one call opens the
// next after each that fails, a list of thousands of missing files before
// the song that loads among them, for as long as PassOverMs; the next call
// goes on from there.
TEST(PlayListCommands, EntriesThatDoNotLoadArePassedOverAtOnce) {
  CPlayList list;
  int64_t now = 0, perOpen = 0;
  int opens = 0;
  CPlayListCommands commands(
      list,
      [&](const char* name) {
        ++opens;
        now += perOpen;
        return std::strcmp(name, "good.mod") == 0;
      },
      nullptr, [&] { return now; });
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(commands.Add(("missing" + std::to_string(i) + ".mod").c_str()), 1);
  commands.Add("good.mod");
  EXPECT_EQ(commands.PlayNext(), 1);
  EXPECT_EQ(opens, 5001);
  EXPECT_EQ(list.Current(), 5000) << "the song that loads";

  // Opens of 10 ms: three in a call (25 ms), then the next call goes on.
  perOpen = 10;
  opens = 0;
  EXPECT_EQ(commands.PlayNext(), 1);
  EXPECT_EQ(opens, 3);
  EXPECT_EQ(list.Current(), 2);
  EXPECT_EQ(commands.PlayNext(), 1);
  EXPECT_EQ(opens, 6);
  EXPECT_EQ(list.Current(), 5);
}

// Commands whose open records each name and loads the names `loads` takes.
struct RecordedCommands {
  RecordedCommands(std::function<bool(const std::string&)> loads, PlayListRandom random)
      : commands(
            list,
            [this, loads](const char* name) {
              opened.push_back(name);
              return loads(name);
            },
            std::move(random)) {}
  CPlayList list;
  std::vector<std::string> opened;
  CPlayListCommands commands;
};

// In random order the entries that fail may come more often in a row than
// the list has entries (a round ends with them and the next begins with
// one of them): the entry that loads still comes in every round.
TEST(PlayListCommands, RandomOrderGoesOnWhileAnEntryLoads) {
  RecordedCommands r([](const std::string& name) { return name == "good.mod"; }, Fixed({0, 1, 0}));
  for (const char* n : {"good.mod", "bad.mod", "worse.mod"}) r.commands.Add(n);
  r.list.SetRandom(1);
  std::vector<int32_t> results;
  for (int i = 0; i < 12; ++i) results.push_back(r.commands.PlayNext());
  EXPECT_EQ(results, std::vector<int32_t>(12, 1));
  EXPECT_GE(std::count(r.opened.begin(), r.opened.end(), "good.mod"), 4);
}

// The marks of entries that failed go when a list is loaded or appended:
// an old entry that failed is tried again after the new ones.
TEST(PlayListCommands, ALoadOrAppendClearsTheFailureMarks) {
  const std::string path = tolvtest::ScratchDir("playlist") + "/c.lst";
  tolvtest::WriteBytes(path, kHeader + "c.mod\n");
  std::vector<std::string> loadable;
  RecordedCommands r(
      [&](const std::string& name) {
        return std::find(loadable.begin(), loadable.end(), name) != loadable.end();
      },
      nullptr);
  r.commands.Add("a.mod");
  r.commands.Add("b.mod");
  EXPECT_EQ(r.commands.PlayNext(), 1);
  EXPECT_EQ(r.commands.PlayNext(), 0) << "both failed: the list rests";
  loadable = {"a.mod"};
  EXPECT_EQ(r.commands.Command(PlayListCmdLoad, path.c_str(), 1), 0);
  r.opened.clear();
  EXPECT_EQ(r.commands.PlayNext(), 1);
  EXPECT_EQ(r.opened, (std::vector<std::string>{"c.mod", "a.mod"}));
}

// A new list loaded after one whose every entry failed plays, replacing
// the old entries or after them.
TEST(PlayListCommands, AListLoadedAfterOneThatFailedPlays) {
  const std::string path = tolvtest::ScratchDir("playlist") + "/new.lst";
  tolvtest::WriteBytes(path, kHeader + "new.mod\nnewer.mod\n");
  for (int append : {0, 1}) {
    SCOPED_TRACE(append);
    RecordedCommands r([](const std::string& name) { return name.rfind("new", 0) == 0; }, nullptr);
    r.commands.Add("bad.mod");
    r.commands.Add("worse.mod");
    EXPECT_EQ(r.commands.PlayNext(), 1);
    EXPECT_EQ(r.commands.PlayNext(), 0);
    EXPECT_EQ(r.commands.Command(PlayListCmdLoad, path.c_str(), append), 0);
    r.opened.clear();
    EXPECT_EQ(r.commands.PlayNext(), 1);
    EXPECT_EQ(r.commands.PlayNext(), 1);
    EXPECT_EQ(r.opened, (std::vector<std::string>{"new.mod", "newer.mod"}));
  }
}

}  // namespace
