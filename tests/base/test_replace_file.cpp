// A file written whole or not at all: the target takes the new bytes only on
// Commit, keeps its own otherwise, and no temporary file is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/ReplaceFile.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

std::string Scratch(const std::string& name) {
  const std::string dir = tolvtest::TestDir() + "/replace_file_" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// Past this file size a write fails (EFBIG) instead of killing the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_);
  }

 private:
  rlimit saved_{};
  void (*old_)(int) = nullptr;
};

TEST(ReplaceFile, TheTargetChangesOnlyOnCommit) {
  using Existing = CReplaceFile::Existing;
  const std::string big(1 << 16, 'n');
  struct Case {
    const char* what;
    const char* before;  // the target's bytes, null when there is none
    Existing existing;
    bool commit;
    bool tooBig;  // the write goes past the file size limit
    bool committed;
    int error;
    const char* after;  // null when no target is left
  } cases[] = {
      {"a new file", nullptr, Existing::Replace, true, false, true, 0, "new"},
      {"a new file that keeps", nullptr, Existing::Keep, true, false, true, 0, "new"},
      {"a file replaced", "old", Existing::Replace, true, false, true, 0, "new"},
      {"dropped", nullptr, Existing::Replace, false, false, false, 0, nullptr},
      {"dropped over a file", "old", Existing::Replace, false, false, false, 0, "old"},
      {"a file kept", "old", Existing::Keep, true, false, false, EEXIST, "old"},
      {"a failed write", "old", Existing::Replace, true, true, false, EFBIG, "old"},
      {"a failed new file", nullptr, Existing::Replace, true, true, false, EFBIG, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = Scratch("case" + std::to_string(n++));
    const std::string target = dir + "/a.txt";
    if (c.before) std::ofstream(target, std::ios::binary) << c.before;
    bool committed = false;
    int error = 0;
    {
      CReplaceFile file;
      ASSERT_TRUE(file.Open(target, c.existing)) << c.what;
      EXPECT_EQ(file.TemporaryPath().rfind(dir + "/.a.txt.", 0), 0u) << file.TemporaryPath();
      EXPECT_TRUE(fs::exists(file.TemporaryPath())) << c.what;
      if (c.tooBig) {
        FileSizeLimit limit(4096);
        file.Write(big.data(), big.size());
        committed = file.Commit();
      } else {
        EXPECT_TRUE(file.Write("new", 3)) << c.what;
        if (c.commit) committed = file.Commit();
      }
      error = file.Error();
    }
    EXPECT_EQ(committed, c.committed) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    if (c.after) {
      EXPECT_EQ(Slurp(target), c.after) << c.what;
      EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"}) << c.what << ": no temporary file is left";
    } else {
      EXPECT_EQ(Names(dir), std::vector<std::string>{}) << c.what << ": nothing is left";
    }
  }
}

TEST(ReplaceFile, TwoAtOnceHaveTheirOwnTemporaryFiles) {
  const std::string dir = Scratch("two");
  const std::string target = dir + "/b.txt";
  CReplaceFile first, second;
  ASSERT_TRUE(first.Open(target));
  ASSERT_TRUE(second.Open(target));
  EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
  EXPECT_TRUE(first.Write("first", 5));
  EXPECT_TRUE(second.Write("second", 6));
  EXPECT_TRUE(first.Commit());
  EXPECT_EQ(Slurp(target), "first");
  EXPECT_TRUE(second.Commit());
  EXPECT_EQ(Slurp(target), "second");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"b.txt"});
}

// Below a folder's descriptor, whatever the working directory is; a name as
// long as a file name may be gets a temporary name that fits as well.
TEST(ReplaceFile, BelowAFolderDescriptorAndWithTheLongestName) {
  const std::string dir = Scratch("at");
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const std::string longest(NAME_MAX, 'n');
  for (const std::string& name : {std::string("d.txt"), longest}) {
    CReplaceFile file;
    ASSERT_TRUE(file.OpenAt(folder, name, CReplaceFile::Existing::Replace, 0600)) << file.Error();
    EXPECT_TRUE(file.Write("at", 2));
    EXPECT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(Slurp(dir + "/" + name), "at");
    struct stat st;
    ASSERT_EQ(::stat((dir + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
  }
  EXPECT_EQ(Names(dir).size(), 2u) << "no temporary file is left";
  ::close(folder);
}

TEST(ReplaceFile, AFolderThatCannotTakeTheFileFailsToOpen) {
  const std::string dir = Scratch("none");
  CReplaceFile file;
  EXPECT_FALSE(file.Open(dir + "/missing/c.txt"));
  EXPECT_EQ(file.Error(), ENOENT);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Commit());
}

}  // namespace
