// Where a library name is looked for, and the dlopen backend's failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/BoundedFile.h"
#include "base/Folders.h"
#include "base/LastError.h"
#include "platform/library/DynamicLibrary.h"

namespace {

namespace fs = std::filesystem;

class LibraryCandidatesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run side by side out of each
    // other's files.
    dir = fs::temp_directory_path() / ("tolv_dl_" + std::to_string(getpid()));
    fs::create_directories(dir / "sub");
    // This is text under a mixed-case name: the case fallback finds it, and the system backend
    // must refuse it as no library.
    std::ofstream(dir / "sub" / "Synth.HSP") << "not a library";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(LibraryCandidatesTest, BareNameSearchesTheFoldersThenTheProgramDirectory) {
  // Folders are tried in the given order with backslashes turned into slashes, and the program
  // directory comes last; with no folders the working directory comes first.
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
  // A name with a folder ignores the search folders; a file that differs only in case is found
  // under its own spelling, while a missing one stays as given.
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

// A load that needs a library after its file failed still says why the file
// did; a failure on one thread is no other thread's.
TEST_F(LibraryCandidatesTest, FileAndLibraryFailuresStayApartAndOnTheirThread) {
  const std::string missing = (dir / "none.mod").string();
  std::vector<uint8_t> bytes;
  // The file error starts with the path; the library failure that follows goes to its own source
  // and leaves this text as it was.
  ASSERT_FALSE(ReadBoundedFile(missing.c_str(), FileLimit::Song, bytes));
  const std::string fileError = LastError(FailureSource::File);
  EXPECT_EQ(fileError.rfind(missing + ": ", 0), 0u) << fileError;

  EXPECT_EQ(SystemLibraries().Open("no-such-library.hsp"), nullptr);
  EXPECT_EQ(LastError(FailureSource::Library), "no-such-library.hsp: not found");
  EXPECT_EQ(LastError(FailureSource::File), fileError);

  // Both slots start as "unread", so empty strings show the other thread ran and saw none of this
  // thread's errors.
  std::string other[2] = {"unread", "unread"};
  std::thread([&] {
    other[0] = LastError(FailureSource::File);
    other[1] = LastError(FailureSource::Library);
  }).join();
  EXPECT_EQ(other[0], "");
  EXPECT_EQ(other[1], "");
}

}  // namespace
