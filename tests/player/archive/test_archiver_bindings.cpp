// The four bindings over stand-in libraries: creation order, lookup of the
// entries, the zip listing emulation, the choice of a binding by extension
// and the command lines the extraction sends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/archive/ArchiveReader.h"
#include "player/archive/ArchiveFixtures.h"
#include "player/archive/ArchiverLibraries.h"
#include "player/archive/ZipListing.h"
#include "support/platform/FakeLibraries.h"

namespace {

using namespace archivetest;

// One record per call of a fake command entry: the Kind of the library whose entry ran, the
// command line (empty when it was null), the window handle and the output size it was given.
struct Call {
  int kind;
  std::string line;
  void* window;
  uint32_t outputSize;
};

// Shared by every FakeCommand instantiation, so its order is the order of calls across all four
// libraries; SetUp empties it before each fixture test.
std::vector<Call> calls;
// SetUp clears it, so by default the command makes no file and an extraction counts as failed.
std::string createOnCall;   // a file the fake command makes
int32_t commandResult = 0;  // what it answers
std::string listingOutput;  // what the zip command prints

// Each Kind is a separate function with its own address, so the recorded kind shows which
// library's command ran. Listing text is copied into output only when output is non-null and size
// is above zero.
template <int Kind>
int32_t FakeCommand(void* window, const char* line, char* output, uint32_t size) {
  calls.push_back({Kind, line ? line : "", window, size});
  if (!createOnCall.empty()) WriteFile(createOnCall, "extracted");
  if (output && size > 0) {
    // At most size - 1 characters, leaving room for the terminator; with size 4 and the listing
    // "SONG.MOD" the caller gets "SON". The size > 0 check keeps size - 1 from wrapping around.
    const size_t n = listingOutput.size() < size - 1 ? listingOutput.size() : size - 1;
    listingOutput.copy(output, n);
    output[n] = 0;
  }
  return commandResult;
}

// The CreatedInOrder test reads this 7 back through getVersion to show the entry was bound.
int32_t FakeVersion() { return 7; }
// These return fixed answers; tests compare binding fields with their addresses to see which entry
// a binding holds.
ArchiveHandle FakeOpen(void*, const char*, uint32_t) { return 99; }
int32_t FakeFind(ArchiveHandle, const char*, ArchiverInfo*) { return -1; }
int32_t FakeNext(ArchiveHandle, ArchiverInfo*) { return -1; }
int32_t FakeClose(ArchiveHandle) { return 0; }
int32_t FakeCount(const char*) { return 0; }
int32_t FakeExtractMem(void*, const char*, uint8_t*, uint32_t, int32_t*, uint16_t*, uint32_t*) { return -1; }

// Turns a function pointer into the void* that FakeLibraries serves as a symbol.
template <typename F>
void* E(F* f) {
  return reinterpret_cast<void*>(f);
}

// Seven entries named prefix plus suffix, and the bare prefix as the command entry: for "UnZip"
// that is "UnZipGetVersion" through "UnZipCloseArchive", plus "UnZip" bound to FakeCommand<2>.
// Tests erase keys to model a library without an entry.
template <int Kind>
std::map<std::string, void*> FullEntries(const std::string& p) {
  return {{p + "GetVersion", E(&FakeVersion)}, {p + "GetFileCount", E(&FakeCount)},
          {p + "OpenArchive", E(&FakeOpen)},   {p + "FindFirst", E(&FakeFind)},
          {p + "FindNext", E(&FakeNext)},      {p + "ExtractMem", E(&FakeExtractMem)},
          {p + "CloseArchive", E(&FakeClose)}, {p, E(&FakeCommand<Kind>)}};
}

// Fake libraries that log every open and close in order.
class LoggingLibraries final : public IDynamicLibraries {
 public:
  // The path is logged before the fake is asked, so a library the fake lacks still shows as an
  // open attempt; only a non-null handle gets a name for Close.
  ModuleHandle Open(const char* path, const std::vector<std::string>& dirs) override {
    log.push_back(std::string("open ") + path);
    ModuleHandle m = fake.Open(path, dirs);
    if (m) names[m] = path;
    return m;
  }
  using IDynamicLibraries::Open;
  void* Symbol(ModuleHandle m, const char* name) override { return fake.Symbol(m, name); }
  // A handle Open never named logs "close " with an empty name, because operator[] inserts an
  // empty string.
  void Close(ModuleHandle m) override {
    log.push_back("close " + names[m]);
    fake.Close(m);
  }
  FakeLibraries fake;
  std::map<ModuleHandle, std::string> names;
  std::vector<std::string> log;
};

// Destroys the global bindings before resetting the fake command's state, so GetArchiver sees only
// what the current test creates and no calls from earlier tests remain.
class ArchiverBindings : public PrivateFolderTest {
 protected:
  void SetUp() override {
    PrivateFolderTest::SetUp();
    DestroyArchivers();
    calls.clear();
    createOnCall.clear();
    commandResult = 0;
    listingOutput.clear();
  }
  // Each library gets its own Kind, so a recorded call shows which binding CreateArchivers chose.
  void UseAll() {
    libs.fake.Add("unlha32.dll", FullEntries<1>("Unlha"));
    libs.fake.Add("unzip32.dll", FullEntries<2>("UnZip"));
    libs.fake.Add("unrar32.dll", FullEntries<3>("Unrar"));
    libs.fake.Add("cab32.dll", FullEntries<4>("Cab"));
    CreateArchivers(libs);
  }
  LoggingLibraries libs;
};

TEST_F(ArchiverBindings, CreatedInOrderAndFoundByKind) {
  UseAll();
  // Opening follows kinds 1 to 4: lha, zip, rar, cab.
  EXPECT_EQ(libs.log, (std::vector<std::string>{"open unlha32.dll", "open unzip32.dll", "open unrar32.dll",
                                                "open cab32.dll"}));
  for (int32_t kind : {1, 2, 3, 4}) {
    CArchiver* b = GetArchiver(kind);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<CArchiveDll*>(b)->Kind(), kind);
    EXPECT_EQ(b->loaded, 1);
    EXPECT_NE(b->library, nullptr);
    EXPECT_EQ(b->getVersion(), 7);
    // With every entry present, the entries are bound as they are, not wrapped.
    EXPECT_EQ(b->openArchive, &FakeOpen);
  }
  // ExtractMem is not looked up for zip.
  EXPECT_EQ(GetArchiver(ArchiverZip)->extractMem, nullptr);
  EXPECT_EQ(GetArchiver(ArchiverLha)->extractMem, &FakeExtractMem);
  // Kinds outside 1 to 4 have no binding.
  for (int32_t kind : {0, 5, -1}) EXPECT_EQ(GetArchiver(kind), nullptr);

  // Cleared so only the closes are compared.
  libs.log.clear();
  DestroyArchivers();
  // Closing runs in the same order as opening, not in reverse.
  EXPECT_EQ(libs.log, (std::vector<std::string>{"close unlha32.dll", "close unzip32.dll", "close unrar32.dll",
                                                "close cab32.dll"}));
  // A count of zero shows the library was really closed, not just logged.
  EXPECT_EQ(libs.fake.OpenCount("unzip32.dll"), 0);
  EXPECT_EQ(GetArchiver(ArchiverZip), nullptr);
}

TEST_F(ArchiverBindings, MissingLibrariesAndEntries) {
  auto lha = FullEntries<1>("Unlha");
  // ExtractMem is required for lha, though zip does without it.
  lha.erase("UnlhaExtractMem");
  libs.fake.Add("unlha32.dll", lha);
  auto zip = FullEntries<2>("UnZip");
  zip.erase("UnZip");
  libs.fake.Add("unzip32.dll", zip);
  libs.fake.Add("cab32.dll", FullEntries<4>("Cab"));
  CreateArchivers(libs);
  // A library that lacks an entry stays loaded with loaded = 0.
  EXPECT_EQ(GetArchiver(ArchiverLha)->loaded, 0);
  EXPECT_NE(GetArchiver(ArchiverLha)->library, nullptr);
  EXPECT_EQ(GetArchiver(ArchiverZip)->loaded, 0);
  // A zip library without its command entry stays open exactly once, with loaded at 0.
  EXPECT_EQ(libs.fake.OpenCount("unzip32.dll"), 1);
  // A missing library leaves nothing to call: its members cannot be extracted.
  EXPECT_EQ(GetArchiver(ArchiverRar)->loaded, 0);
  EXPECT_EQ(GetArchiver(ArchiverRar)->library, nullptr);
  EXPECT_EQ(GetArchiver(ArchiverRar)->command, nullptr);
  char out[ArchiveOutSize];
  // rar fails because it has no library, zip because it has no command, and neither reaches a fake
  // command.
  EXPECT_EQ(ExtractArchiveMember("\n/songs/a.rar\nsong.mod", out), nullptr);
  EXPECT_EQ(ExtractArchiveMember("\n/songs/a.zip\nsong.mod", out), nullptr);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(GetArchiver(ArchiverCab)->loaded, 1);
}

TEST_F(ArchiverBindings, ZipWithoutListingEntriesGetsTheEmulation) {
  libs.fake.Add("unzip32.dll", {{"UnZipGetVersion", E(&FakeVersion)},
                                {"UnZip", E(&FakeCommand<2>)},
                                {"UnZipOpenArchive", E(&FakeOpen)}});  // FindFirst and the rest missing
  CreateArchivers(libs);
  CArchiver* zip = GetArchiver(ArchiverZip);
  ASSERT_EQ(zip->loaded, 1);
  // Missing listing entries make the zip binding use all four emulation functions in place of the
  // library's.
  EXPECT_EQ(zip->openArchive, &UnzipListOpenArchive);  // all four replaced
  EXPECT_EQ(zip->findFirst, &UnzipListFindFirst);
  EXPECT_EQ(zip->findNext, &UnzipListFindNext);
  EXPECT_EQ(zip->closeArchive, &UnzipListCloseArchive);

  // One name with two numbers (after a colour sequence) fills a record; a
  // word alone and an unsafe name do not.
  listingOutput = "\x1B[1;32mSONG.MOD 1234 567\r\nREADME\n../evil.mod 1 1\n";
  ArchiveHandle h = zip->openArchive(nullptr, "/songs/a b.zip", 0x800001);
  ASSERT_EQ(h, 1);
  ASSERT_EQ(calls.size(), 1u);
  // The listing command is "-l --i" and the archive path in double quotes, so the space in "a
  // b.zip" stays inside one argument.
  EXPECT_EQ(calls[0].line, "-l --i \"/songs/a b.zip\"");
  EXPECT_EQ(calls[0].outputSize, ZipListingOutputSize);
  ArchiverInfo info;
  ASSERT_EQ(zip->findFirst(h, "*.*", &info), ArchiverFound);
  EXPECT_STREQ(info.fileName, "SONG.MOD");
  EXPECT_EQ(info.originalSize, 1234u);
  EXPECT_EQ(info.compressedSize, 567u);
  // Of the three listing lines only SONG.MOD made a record, so there is no second one.
  EXPECT_EQ(zip->findNext(h, &info), ArchiverNoMore);
  ASSERT_EQ(zip->findFirst(h, "*.*", &info), ArchiverFound);  // FindFirst starts over
  // Only the handle openArchive returned holds a listing; handle 2 finds nothing.
  EXPECT_EQ(zip->findFirst(h + 1, "*.*", &info), ArchiverNoMore);
  EXPECT_EQ(zip->closeArchive(h), 0);
  // After closeArchive the same handle finds nothing.
  EXPECT_EQ(zip->findFirst(h, "*.*", &info), ArchiverNoMore);

  // At most 128 records; a second listing replaces the first.
  listingOutput.clear();
  for (int i = 0; i < 200; ++i)
    listingOutput += "m" + std::to_string(i) + ".mod " + std::to_string(i) + " 1\n";
  h = zip->openArchive(nullptr, "/songs/b.zip", 0);
  int n = 0;
  for (int32_t r = zip->findFirst(h, "*.*", &info); r == ArchiverFound; r = zip->findNext(h, &info)) ++n;
  // Of 200 listed files only ZipListingRecords are returned.
  EXPECT_EQ(n, ZipListingRecords);

  commandResult = 3;
  // A non-zero command result gives no handle.
  EXPECT_EQ(zip->openArchive(nullptr, "/songs/c.zip", 0), 0);
}

// An archive path, the kind expected to handle it, and the switches expected before the quoted
// paths for extracting one member and the whole archive.
struct KindCase {
  std::string archive;
  int kind;
  const char* memberSwitches;
  const char* wholeSwitches;
};

TEST_F(ArchiverBindings, EachArchiveGoesToItsKindWithQuotedCommandLines) {
  UseAll();
  // Extensions match regardless of case, mdz goes to zip, and a path without an extension goes to
  // zip. An ".lzh" in a folder name does not count, only the last component's extension does.
  const KindCase cases[] = {
      {"/songs/A.LZH", 1, "e -n1 -s1", "e"},  {"/songs/b.lha", 1, "e -n1 -s1", "e"},
      {"/my songs/c.rar", 3, "-x -u", "-x"},  {"/songs/d.CAB", 4, "-x -j -i", "-x"},
      {"/songs/e.zip", 2, "-x --i -o", "-x"}, {"/songs/f.mdz", 2, "-x --i -o", "-x"},
      {"/songs/noext", 2, "-x --i -o", "-x"}, {"/songs.lzh/g", 2, "-x --i -o", "-x"},
  };
  // The folder must exist so the fake command can write dir/song.mod; only a created file counts
  // as extracted.
  ASSERT_EQ(mkdir((folder_ + "dir").c_str(), 0700), 0);
  createOnCall = folder_ + "dir/song.mod";
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.archive);
    calls.clear();
    char out[ArchiveOutSize];
    // The member name keeps its backslash in the command line, while the returned path uses a
    // slash.
    const std::string spec = MemberSpec(c.archive, "dir\\song.mod");
    ASSERT_EQ(ExtractArchiveMember(spec.c_str(), out), out);
    EXPECT_EQ(std::string(out), folder_ + "dir/song.mod");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, c.kind);
    // Member line: switches, quoted archive, quoted private folder, quoted member name.
    EXPECT_EQ(calls[0].line, std::string(c.memberSwitches) + " \"" + c.archive + "\" \"" + folder_ + "\" \"" +
                                 "dir\\song.mod\"");
    // Member extraction passes no window and no output buffer; whole-archive extraction passes a
    // 4096-byte one.
    EXPECT_EQ(calls[0].window, nullptr);
    EXPECT_EQ(calls[0].outputSize, 0u);

    calls.clear();
    std::string path = c.archive;
    ASSERT_STREQ(ExtractArchive(path.data()), folder_.c_str());
    EXPECT_EQ(path, c.archive);  // the caller's buffer is left as it was
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, c.kind);
    // For the whole archive the last argument is an unquoted *.* after the quoted folder.
    EXPECT_EQ(calls[0].line, std::string(c.wholeSwitches) + " \"" + c.archive + "\" \"" + folder_ + "\" *.*");
    EXPECT_EQ(calls[0].outputSize, 4096u);
  }
}

TEST_F(ArchiverBindings, OnlyACreatedFileCountsAsExtracted) {
  UseAll();
  char out[ArchiveOutSize] = "x";
  const char* plain = "/songs/plain.mod";
  // A spec not starting with a line feed is returned as the same pointer.
  EXPECT_EQ(ExtractArchiveMember(plain, out), plain);  // not a member path
  EXPECT_EQ(ExtractArchiveMember(nullptr, out), nullptr);

  // No second line feed, an empty member, a refused name, a quote in the
  // archive path: nothing is asked of any binding.
  for (const char* spec : {"\n/songs/a.zip", "\n/songs/a.zip\n", "\n/songs/a.zip\n../x.mod", "\n\nsong.mod",
                           "\n/songs/a\"b.zip\nsong.mod", "\n/songs/a.zip\nsong.mod\nmore"}) {
    // Set to "x" before each spec so the check below shows the failure empties out.
    std::strcpy(out, "x");
    EXPECT_EQ(ExtractArchiveMember(spec, out), nullptr) << spec;
    EXPECT_STREQ(out, "");
  }
  EXPECT_TRUE(calls.empty());

  // The command says yes but made nothing; or it made the file but failed.
  EXPECT_EQ(ExtractArchiveMember("\n/songs/a.zip\nsong.mod", out), nullptr);
  EXPECT_STREQ(out, "");
  createOnCall = folder_ + "song.mod";
  // A written file with a non-zero result fails too, for a member and for the whole archive.
  commandResult = ArchiverErrorWrite;
  EXPECT_EQ(ExtractArchiveMember("\n/songs/a.zip\nsong.mod", out), nullptr);
  EXPECT_STREQ(out, "");
  std::string path = "/songs/a.zip";
  EXPECT_EQ(ExtractArchive(path.data()), nullptr);
  commandResult = 0;
  EXPECT_EQ(ExtractArchiveMember("\n/songs/a.zip\nsong.mod", out), out);

  // An archive path longer than the program takes is refused, not cut.
  const std::string longPath = "\n/" + std::string(5000, 'p') + ".zip\nsong.mod";
  calls.clear();
  // Refused before any command runs.
  EXPECT_EQ(ExtractArchiveMember(longPath.c_str(), out), nullptr);
  EXPECT_TRUE(calls.empty());
}

TEST(ArchiverLibraries, TheProgramsOwnEntries) {
  // Over the program's own libarchive-backed libraries all four kinds load; zip has no extractMem
  // and keeps real listing entries rather than the emulation.
  const CArchiverBindings bindings(LibarchiveSystem());
  for (int32_t kind : {1, 2, 3, 4}) {
    CArchiver* b = bindings.Get(kind);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->loaded, 1);
    EXPECT_EQ(b->getVersion(), ArchiverVersion);
    EXPECT_NE(b->getFileCount, nullptr);
    EXPECT_NE(b->command, nullptr);
    if (kind == ArchiverZip) {
      EXPECT_EQ(b->extractMem, nullptr);
      EXPECT_NE(b->openArchive, &UnzipListOpenArchive);
    } else {
      // The other kinds' extractMem answers -1 to empty arguments.
      EXPECT_EQ(b->extractMem(nullptr, "", nullptr, 0, nullptr, nullptr, nullptr), -1);
    }
  }
  // Unknown library names do not open.
  const std::unique_ptr<IDynamicLibraries> own = MakeArchiverLibraries(LibarchiveSystem());
  EXPECT_EQ(own->Open("unarj32.dll"), nullptr);
  // Names match regardless of case: UNZIP32.DLL opens.
  EXPECT_NE(own->Open("UNZIP32.DLL"), nullptr);
}

// An entry kept past the bindings reads nothing: the archivers it read
// through are gone.
TEST(ArchiverLibraries, AnEntryKeptPastItsLibrarysCloseFindsNoArchive) {
  // The entry counts the file while its bindings live, then answers -1 once they are reset.
  ScratchFolder scratch("entries");
  const std::string zip = WriteZipWithLibarchive(scratch.Path() + "/a.zip", {{"a.mod", "abc"}});
  auto bindings = std::make_unique<CArchiverBindings>(LibarchiveSystem());
  const ArchiverGetFileCountProc count = bindings->Get(ArchiverZip)->getFileCount;
  EXPECT_EQ(count(zip.c_str()), 1);
  bindings.reset();
  EXPECT_EQ(count(zip.c_str()), -1);
}

// A second set that opens and closes a kind leaves the entries reading
// through the set that still holds it open.
TEST(ArchiverLibraries, AnotherSetLettingGoLeavesTheEntriesToTheSetThatHoldsThem) {
  // Opening and closing unzip32.dll through a second set leaves the first set's entry still
  // counting the file.
  ScratchFolder scratch("second-set");
  const std::string zip = WriteZipWithLibarchive(scratch.Path() + "/a.zip", {{"a.mod", "abc"}});
  const CArchiverBindings bindings(LibarchiveSystem());
  const ArchiverGetFileCountProc count = bindings.Get(ArchiverZip)->getFileCount;
  {
    const std::unique_ptr<IDynamicLibraries> other = MakeArchiverLibraries(LibarchiveSystem());
    other->Close(other->Open("unzip32.dll"));
  }
  EXPECT_EQ(count(zip.c_str()), 1);
}

}  // namespace
