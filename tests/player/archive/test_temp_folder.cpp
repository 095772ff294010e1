// The private temporary folder: where it is made, its mode and name, the
// fall-backs, and that it goes with its contents at exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "player/archive/ArchiveFixtures.h"
#include "player/archive/TempFolder.h"

namespace {

using namespace archivetest;

bool IsDir(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Restores TMPDIR after a test changed it.
class TmpdirScope {
 public:
  TmpdirScope() {
    const char* v = std::getenv("TMPDIR");
    had_ = v != nullptr;
    if (had_) old_ = v;
  }
  ~TmpdirScope() {
    if (had_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(TempFolder, MadeInTheParentPrivateAndEndingInSlash) {
  ScratchFolder scratch("tempfolder");
  const std::string parent = scratch.Path() + "/";  // a trailing slash is fine
  const char* made = CreateTempFolder(parent.c_str());
  ASSERT_NE(made, nullptr);
  const std::string first = made;
  EXPECT_EQ(first.rfind(scratch.Path() + "/tolv-", 0), 0u) << first;
  EXPECT_EQ(first.size(), scratch.Path().size() + 1 + 11 + 1);
  EXPECT_EQ(first.back(), '/');
  struct stat st;
  ASSERT_EQ(lstat(first.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(TempFolder(), made);

  // A second folder replaces the first, which goes with its contents; the
  // buffer stays where it is.
  WriteFile(first + "member.mod", "x");
  const char* again = CreateTempFolder(scratch.Path().c_str());
  ASSERT_EQ(again, made);
  EXPECT_NE(std::string(again), first);
  EXPECT_FALSE(IsDir(first));

  const std::string second = again;
  RemoveTempFolder();
  EXPECT_FALSE(IsDir(second));
  EXPECT_STREQ(TempFolder(), "");
}

TEST(TempFolder, FallsBackToTmpdirThenTheSystemFolder) {
  TmpdirScope keep;
  ScratchFolder scratch("tmpdir");
  setenv("TMPDIR", scratch.Path().c_str(), 1);
  for (const char* parent :
       {static_cast<const char*>(""), "/nonexistent/folder", static_cast<const char*>(nullptr)}) {
    const char* made = CreateTempFolder(parent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made).rfind(scratch.Path() + "/tolv-", 0), 0u) << made;
  }
  setenv("TMPDIR", "/nonexistent/tmpdir", 1);
  const char* made = CreateTempFolder("/nonexistent/folder");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::string(made).rfind(std::string(P_tmpdir), 0), 0u) << made;
  // A parent too long for the program's path buffers is passed over.
  const std::string deep = scratch.Path() + "/" + std::string(600, 'd');
  made = CreateTempFolder(deep.c_str());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::string(made).rfind(std::string(P_tmpdir), 0), 0u) << made;
  RemoveTempFolder();
}

TEST(TempFolder, RemovedWithItsContentsAtExit) {
  ScratchFolder scratch("atexit");
  const std::string record = scratch.Path() + "/made";
  pid_t pid = fork();
  if (pid == 0) {
    const char* made = CreateTempFolder(scratch.Path().c_str());
    if (!made) _exit(2);
    const std::string folder = made;
    if (mkdir((folder + "sub").c_str(), 0700) != 0) _exit(3);
    WriteFile(folder + "sub/member.mod", "x");
    WriteFile(record, folder);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::string folder = ReadFile(record);
  ASSERT_FALSE(folder.empty());
  EXPECT_FALSE(IsDir(folder));
}

}  // namespace
