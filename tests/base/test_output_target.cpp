// A file the user names as output: what is under the name decides how it
// is written. A device or a FIFO is written where it is and stays what it
// was; a regular file is replaced whole only when that is allowed;
// anything else is refused and left alone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "base/OutputTarget.h"
#include "base/ReplaceFile.h"
#include "support/OutputNodes.h"
#include "support/Scratch.h"

namespace {

namespace fs = std::filesystem;
using Failure = COutputTarget::Failure;
using Regular = COutputTarget::Regular;

// lstat does not follow a link, so a link to a device reads "link", not "device". A regular file's
// kind carries its bytes, so one string checks both type and content, e.g. "file old" against
// "file new". Any lstat failure reads as "nothing".
std::string Kind(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISREG(st.st_mode)) return "file " + tolvtest::ReadBytes(path);
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode)) return "device";
  if (S_ISSOCK(st.st_mode)) return "socket";
  return "other";
}

// Binding a Unix socket leaves a socket node at the path; the descriptor is closed at once and the
// node stays on disk.
bool MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating NUL, so a path whose length reaches sizeof
  // sun_path gives false.
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// For each case a node is made under a fresh name. Check and Open must agree on the failure. When
// the open succeeds, the case checks whether the write goes in place or to a temporary name,
// writes "new", commits, and then checks what is under the name.
TEST(OutputTarget, WhatIsUnderTheNameDecides) {
  const std::string dir = tolvtest::ScratchDir("output_target");
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> make;  // false: this case cannot be made here
    Regular regular;
    Failure failure;    // of Open
    bool inPlace;       // written where it is
    const char* after;  // Kind of the name afterwards
  };
  // Writing "old" first makes the two outcomes readable afterwards: "file old" means the file was
  // kept and "file new" means it was replaced.
  auto file = [](const std::string& p) {
    tolvtest::WriteBytes(p, "old");
    return true;
  };
  // Refuse only bites on an existing regular file, so "nothing" with Refuse still ends as a new
  // file. A folder, a dangling link and a socket get NotAFile even with Replace. A device is
  // opened under either setting and is written where it is.
  const Case cases[] = {
      {"nothing", [](const std::string&) { return true; }, Regular::Refuse, Failure::None, false, "file new"},
      {"a file kept", file, Regular::Refuse, Failure::Exists, false, "file old"},
      {"a file replaced", file, Regular::Replace, Failure::None, false, "file new"},
      {"a folder", [](const std::string& p) { return fs::create_directory(p); }, Regular::Replace,
       Failure::NotAFile, false, "folder"},
      {"a dangling link",
       [&](const std::string& p) { return ::symlink((dir + "/none").c_str(), p.c_str()) == 0; },
       Regular::Replace, Failure::NotAFile, false, "link"},
      {"a socket", MakeSocket, Regular::Replace, Failure::NotAFile, false, "socket"},
      {"a device", tolvtest::MakeNullDeviceNode, Regular::Refuse, Failure::None, true, "device"},
      {"a device, replace allowed", tolvtest::MakeNullDeviceNode, Regular::Replace, Failure::None, true,
       "device"},
      {"a link to a device",
       [&](const std::string& p) {
         // The device node sits beside the link as name + ".node". That name also begins with
         // "out", so the check after the loop that every entry begins with "out" still holds.
         return tolvtest::MakeNullDeviceNode(p + ".node") && ::symlink((p + ".node").c_str(), p.c_str()) == 0;
       },
       Regular::Replace, Failure::None, true, "link"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/out" + std::to_string(n++) + ".wav";
    // A maker that returns false, such as making a device node without root, skips the case
    // instead of failing it.
    if (!c.make(path)) {
      std::printf("skipped: %s (needs root and a file system with devices)\n", c.what);
      continue;
    }
    EXPECT_EQ(COutputTarget::Check(path, c.regular), c.failure);
    COutputTarget target;
    // Open returns true exactly when the expected failure is None, and Why must then report the
    // same failure that the static Check gave.
    EXPECT_EQ(target.Open(path, c.regular), c.failure == Failure::None);
    EXPECT_EQ(target.Why(), c.failure);
    if (target.IsOpen()) {
      EXPECT_EQ(target.InPlace(), c.inPlace);
      // An in-place target has no temporary path. A regular file is written to a temporary name
      // first.
      EXPECT_EQ(target.TemporaryPath().empty(), c.inPlace);
      ASSERT_EQ(std::fwrite("new", 1, 3, target.Stream()), 3u);
      EXPECT_TRUE(target.Commit()) << target.Message();
    }
    EXPECT_EQ(Kind(path), c.after);
  }
  // Nothing but the names made is left.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().rfind("out", 0), 0u) << e.path();
}

// FIFO case: the reader gets back exactly what was written, which shows that the bytes went into
// the pipe and not into a file put in its place. IsFifo afterwards shows the node was not
// replaced. Refuse does not stop the open, since a FIFO is not a regular file.
TEST(OutputTarget, AFifoIsWrittenWhereItIs) {
  const std::string dir = tolvtest::ScratchDir("output_target");
  const std::string path = dir + "/pipe.wav";
  tolvtest::FifoReader reader(path);
  ASSERT_TRUE(reader.Made());
  COutputTarget target;
  ASSERT_TRUE(target.Open(path, Regular::Refuse)) << target.Message();
  EXPECT_TRUE(target.InPlace());
  ASSERT_EQ(std::fwrite("through", 1, 7, target.Stream()), 7u);
  EXPECT_TRUE(target.Commit());
  EXPECT_EQ(reader.Finish(), "through");
  EXPECT_TRUE(tolvtest::IsFifo(path));
}

// The link's target "real.wav" is relative, so it resolves in the link's own folder. Check
// reporting Exists under Refuse shows that the link is followed to the regular file. After Commit
// the name is still a link and real.wav holds the new bytes.
TEST(OutputTarget, AReplacedFileBehindALinkKeepsTheLink) {
  const std::string dir = tolvtest::ScratchDir("output_target");
  tolvtest::WriteBytes(dir + "/real.wav", "old");
  ASSERT_EQ(::symlink("real.wav", (dir + "/link.wav").c_str()), 0);
  COutputTarget target;
  EXPECT_EQ(COutputTarget::Check(dir + "/link.wav", Regular::Refuse), Failure::Exists);
  ASSERT_TRUE(target.Open(dir + "/link.wav", Regular::Replace));
  std::fwrite("new", 1, 3, target.Stream());
  ASSERT_TRUE(target.Commit());
  EXPECT_TRUE(fs::is_symlink(dir + "/link.wav"));
  EXPECT_EQ(tolvtest::ReadBytes(dir + "/real.wav"), "new");
}

// The last guard, for every writer of whole files: what is under the name
// by the time of the commit is replaced only when it is a regular file.
TEST(ReplaceFile, OnlyARegularFileIsReplaced) {
  // Here the node appears after Open and Write but before Commit. Commit must fail with EEXIST and
  // leave that node as it was.
  const std::string dir = tolvtest::ScratchDir("replace_only_files");
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> make;
    const char* after;
  } cases[] = {
      {"a fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "fifo"},
      {"a link", [](const std::string& p) { return ::symlink("elsewhere", p.c_str()) == 0; }, "link"},
      {"a socket", MakeSocket, "socket"},
      {"a device", tolvtest::MakeNullDeviceNode, "device"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/name" + std::to_string(n++);
    CReplaceFile file;
    ASSERT_TRUE(file.Open(path, CReplaceFile::Existing::Replace));
    ASSERT_TRUE(file.Write("new", 3));
    // Made after the open, as another program might.
    if (!c.make(path)) {
      std::printf("skipped: %s (needs root and a file system with devices)\n", c.what);
      continue;
    }
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), EEXIST);
    EXPECT_EQ(Kind(path), c.after);
  }
  // Temporary names begin with "." and then the target's name (the ReplaceFile test checks that
  // prefix), so any entry not beginning with "name" would be a leftover temporary file.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().rfind("name", 0), 0u) << "no temporary file is left: " << e.path();
}

}  // namespace
