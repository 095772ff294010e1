// Where a library name is looked for, and the dlopen backend's failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/Folders.h"
#include "platform/library/DynamicLibrary.h"

namespace {

namespace fs = std::filesystem;

class LibraryCandidatesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tolv_dl_" + std::to_string(getpid()));
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "Synth.HSP") << "not a library";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(LibraryCandidatesTest, BareNameSearchesTheFoldersThenTheProgramDirectory) {
  auto c = LibraryCandidates("x.hsp", {"demoparts", "a\\b"});
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "demoparts/x.hsp");
  EXPECT_EQ(c[1], "a/b/x.hsp");
  EXPECT_EQ(c[2], ProgramDirectory() + "/x.hsp");
  auto d = LibraryCandidates("x.hsp", {});
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0], "./x.hsp");  // dlopen alone would not look in the working directory
}

TEST_F(LibraryCandidatesTest, PathIsTakenAsGivenWithBackslashesAndCaseFallback) {
  const std::string sub = (dir / "sub").string();
  auto c = LibraryCandidates((sub + "\\synth.hsp").c_str(), {"ignored"});
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0], sub + "/Synth.HSP");
  auto missing = LibraryCandidates((sub + "/none.hsp").c_str(), {});
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0], sub + "/none.hsp");
  EXPECT_TRUE(LibraryCandidates("", {}).empty());
}

TEST_F(LibraryCandidatesTest, SystemBackendRefusesWhatIsNoLibrary) {
  IDynamicLibraries& libs = SystemLibraries();
  EXPECT_EQ(libs.Open((dir / "sub" / "Synth.HSP").c_str()), nullptr);
  EXPECT_EQ(libs.Open("no-such-library.hsp"), nullptr);
  EXPECT_EQ(libs.Open(""), nullptr);
  EXPECT_EQ(libs.Symbol(nullptr, "GetInfo"), nullptr);
}

}  // namespace
