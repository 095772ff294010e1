// A file written whole or not at all: the target takes the new bytes only on
// Commit, keeps its own otherwise, and no temporary file is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ReplaceFile.h"
#include "support/Scratch.h"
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

// A path as long as the system takes: the temporary name beside it would be
// longer, but the file is made below its folder.
TEST(ReplaceFile, TheLongestPathsTakeTheFile) {
  const std::string dir = Scratch("long");
  const std::string deep = tolvtest::MakeDeepFolder(dir, 3900);
  for (size_t length : {size_t(PATH_MAX - 9), size_t(PATH_MAX - 1)}) {
    const std::string leaf(length - deep.size() - 1, 'n');
    const std::string path = deep + "/" + leaf;
    // A new file, then one that replaces it.
    for (const char* bytes : {"new", "replaced"}) {
      CReplaceFile file;
      ASSERT_TRUE(file.Open(path)) << length << ": " << std::strerror(file.Error());
      EXPECT_TRUE(file.Write(bytes, std::strlen(bytes)));
      EXPECT_TRUE(file.Commit()) << length << ": " << std::strerror(file.Error());
      EXPECT_EQ(Slurp(path), bytes);
    }
    EXPECT_EQ(Names(deep), std::vector<std::string>{leaf}) << "no temporary file is left";
    fs::remove(path);
  }
  fs::remove_all(dir);
}

// The file that replaces another keeps its permission bits: a private file
// stays private, whatever the umask gives a new one.
TEST(ReplaceFile, AReplacedFileKeepsItsPermissions) {
  const std::string dir = Scratch("modes");
  const std::string target = dir + "/m.txt";
  for (const unsigned mode : {0600u, 0664u, 0751u}) {
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    CReplaceFile file;
    ASSERT_TRUE(file.Open(target));
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_TRUE(file.Commit());
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(Slurp(target), "new");
  }
}

// A signal at any moment of making a temporary file leaves none, and the
// handler never removes a file that is not this process's. A child process
// makes the file; the signal comes at a step of it (test hooks), the
// handler removes what is known and ends the child as the signal does.
// Another thread that removes the files (as a program's thread that acts
// on signals does) waits for a file being made.
namespace signalcase {
std::atomic<bool> removerStarted{false};
int steps = 0;

extern "C" void RemoveAndDie(int signal) {
  RemoveTemporaryFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void BeforeMade(const char*, bool made) {
  if (!made) std::raise(SIGTERM);
}
void AfterMade(const char*, bool made) {
  if (made) std::raise(SIGTERM);
}
// Someone else takes the first name before the file is made.
void NameTaken(const char* temporary, bool made) {
  if (made || steps++ > 0) return;
  std::ofstream(temporary) << "theirs";
  std::raise(SIGTERM);
}
// A thread removes the files while this one is still making its file.
void RemovedElsewhere(const char*, bool made) {
  if (!made) return;
  std::thread([] {
    removerStarted.store(true);
    RemoveTemporaryFiles();
    ::_exit(3);
  }).detach();
  while (!removerStarted.load()) {
  }
  // Time for the remover to come to the entry while it is being made.
  ::usleep(20000);
}
}  // namespace signalcase

TEST(ReplaceFile, ASignalAtAnyStepLeavesNoTemporaryFile) {
  struct Case {
    const char* what;
    CReplaceFile::TemporaryFileStep step;
    bool signalled;  // ended by SIGTERM, else the remover's exit 3
    std::vector<std::string> left;
  } cases[] = {
      {"before the file is made", signalcase::BeforeMade, true, {}},
      {"once it is made", signalcase::AfterMade, true, {}},
      {"a name someone else holds", signalcase::NameTaken, true, {"theirs"}},
      {"removed by another thread", signalcase::RemovedElsewhere, false, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = Scratch("signal" + std::to_string(n++));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGTERM, signalcase::RemoveAndDie);
      CReplaceFile file;
      file.SetTemporaryFileStep(c.step);
      file.Open(dir + "/s.txt");
      for (;;) ::pause();  // the signal or the remover ends the child
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.signalled) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    }
    std::vector<std::string> left;
    for (const std::string& name : Names(dir)) left.push_back(Slurp(dir + "/" + name));
    EXPECT_EQ(left, c.left);
  }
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
