// Mutation sweeps with a fixed seed over every kind of fixture: each
// damaged archive is listed or refused without a crash, a hang or a
// sanitizer report, whatever it extracts stays inside the private folder,
// and an extracted member can be deleted again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "player/archive/ArchiveFixtures.h"

namespace {

using namespace archivetest;

// With the six fixtures below, each run tries 1500 mutants.
constexpr int MutantsPerFixture = 250;

struct Fixture {
  std::string file;  // name with the extension that picks the binding
  std::string bytes;
};

// Every draw comes from the one rng, so the fixed seed replays the same sequence of damage on
// every run.
std::string Mutate(const std::string& original, std::mt19937& rng) {
  std::string m = original;
  // pick(0) returns 0, which avoids a modulo by zero on an empty string.
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  switch (rng() % 5) {
    case 0:  // a few bytes changed
      for (int i = 0, n = 1 + int(rng() % 8); i < n && !m.empty(); ++i) m[pick(m.size())] = char(rng());
      break;
    case 1:  // cut short
      // pick(n) is below n, so the result is always shorter, and it may be empty.
      m.resize(pick(m.size()));
      break;
    case 2:  // bytes inserted
      // pick(size + 1) also allows insertion at the very end. The inserted run is 1 to 16 copies
      // of one byte.
      m.insert(pick(m.size() + 1), std::string(1 + rng() % 16, char(rng())));
      break;
    case 3:  // a run wiped to 0x00 or 0xFF
    {
      const size_t at = pick(m.size()), n = 1 + rng() % 32;
      // The run is clipped at the end of the string, so a start near the end changes fewer than n
      // bytes.
      for (size_t i = at; i < at + n && i < m.size(); ++i) m[i] = (rng() & 1) ? '\0' : '\xFF';
      break;
    }
    default:  // a single bit
      if (!m.empty()) m[pick(m.size())] ^= char(1 << (rng() % 8));
      break;
  }
  return m;
}

class ArchiveMutation : public PrivateFolderTest {
 protected:
  // The helper archives and the stage tree are written under src_ before the test takes its
  // Outside() snapshot, so they count as files already present.
  std::vector<Fixture> Fixtures() {
    std::vector<Fixture> f;
    f.push_back({"bytes.zip", ZipBytes({{"a.mod", "aaaa"},
                                        {"dir/b.s3m", std::string(300, 'b')},
                                        {KanaSjis + ".xm", "k", 0},
                                        {"\xE3\x82\xBD.it", "u", ZipUtf8Flag},
                                        {"link.mod", "a.mod", 0, 0120777}})});
    f.push_back({"writer.zip", ReadFile(WriteZipWithLibarchive(
                                   Src("w.zip"), {{"a.mod", std::string(5000, 'x')}, {"b/c.it", "c"}}))});
    f.push_back({"level0.lzh", LzhLevel0({{"a.mod", "aaaa"}, {"d\\" + KanaSjis + ".mod", "k"}})});
    f.push_back({"level2.lha", LzhLevel2({{"a.mod", "aaaa"}, {"b.mod", "bb", "dir\xFF"}})});
    const std::string stage = Src("stage");
    mkdir(stage.c_str(), 0700);
    WriteFile(stage + "/a.mod", std::string(4000, 'a'));
    WriteFile(stage + "/b.xm", "bbbb");
    f.push_back({"plain.cab", MakeCab(stage, Src("p.cab"), {"a.mod", "b.xm"}, false)});
    f.push_back({"zipped.cab", MakeCab(stage, Src("z.cab"), {"a.mod", "b.xm"}, true)});
    return f;
  }
};

TEST_F(ArchiveMutation, DamagedArchivesAreListedOrRefusedSafely) {
  const std::vector<Fixture> fixtures = Fixtures();
  const auto before = Outside();
  std::mt19937 rng(20240611);
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.file);
    ASSERT_FALSE(fixture.bytes.empty());
    // The fixture's extension picks the binding, the same way the extraction calls pick theirs.
    CArchiver* binding = GetArchiver(ArchiverKindFor(fixture.file.c_str()));
    // The fixture itself lists.
    const std::string original = WriteFile(Src(fixture.file), fixture.bytes);
    EXPECT_FALSE(ListWith(binding, original).empty());
    int listedSomething = 0;
    for (int i = 0; i < MutantsPerFixture; ++i) {
      // Every mutant overwrites the same "m-" file, so each fixture leaves only two files outside:
      // the original and the last mutant.
      const std::string path = WriteFile(Src("m-" + fixture.file), Mutate(fixture.bytes, rng));
      const std::vector<Listed> listed = ListWith(binding, path);
      listedSomething += !listed.empty();
      // -1 is the failure value, and anything lower would be a broken count.
      EXPECT_GE(binding->getFileCount(path.c_str()), -1);
      int tried = 0;
      for (const Listed& m : listed) {
        // Only the first three listed members of each mutant are extracted, which bounds the time
        // per mutant.
        if (++tried > 3) break;
        char out[ArchiveOutSize];
        if (ExtractArchiveMember(MemberSpec(path, m.name).c_str(), out)) {
          // rfind(folder_, 0) == 0 means the returned path starts with folder_.
          ASSERT_EQ(std::string(out).rfind(folder_, 0), 0u);
          // Removing each extracted file keeps later extractions from meeting leftovers.
          EXPECT_EQ(RemoveExtractedFile(out), 1);
        }
      }
      std::string whole = path;
      // The result is ignored: only a crash, hang or sanitizer report fails here.
      ExtractArchive(whole.data());
    }
    EXPECT_GT(listedSomething, 0);
  }
  // This follows from two files per fixture, as written on each pass through the loop.
  EXPECT_EQ(Outside().size(), before.size() + fixtures.size() * 2);
  for (const auto& [name, size] : before) EXPECT_EQ(Outside().count(name), 1u) << name;
}

}  // namespace
