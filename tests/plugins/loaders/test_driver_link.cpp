// The Linux means of the driver link: socket windows in a private folder,
// the POSIX shared block with its checks, and the launch and reaping of
// driver programs, against the test drivers and blocks made here.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "DriverFixtures.h"
#include "platform/driver/DriverBlock.h"
#include "platform/driver/DriverNames.h"
#include "platform/driver/DriverProcess.h"
#include "platform/driver/DriverWindowHost.h"

namespace {

using drivertest::DriverEnv;
using drivertest::WaitUntil;

TEST(DriverNames, TagAndFolders) {
  // DriverEnv supplies the tag and the runtime folder that the expectations are built from.
  DriverEnv env;
  EXPECT_EQ(DriverTagSuffix(), "." + env.tag);
  EXPECT_EQ(DriverSocketFolder(), env.runtime + "/tolv-drivers." + env.tag);
  EXPECT_EQ(DriverSocketPath("MDX DRIVE Sorel"),
            env.runtime + "/tolv-drivers." + env.tag + "/MDX DRIVE Sorel");
  EXPECT_EQ(DriverShmName(DriverBlockName), "/MDXDRV work." + env.tag);
  ::setenv("TOLV_DRIVER_TAG", "a/b c", 1);
  // Both the '/' and the space in the tag become '_'; with no tag set there is no suffix at all.
  EXPECT_EQ(DriverShmName(DriverBlockName), "/MDXDRV work.a_b_c");
  ::unsetenv("TOLV_DRIVER_TAG");
  EXPECT_EQ(DriverShmName(DriverBlockName), "/MDXDRV work");
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", "/var/tmp/", 1);
  // With no XDG_RUNTIME_DIR, the folder falls back to TMPDIR with its trailing slash dropped, then
  // to /tmp, and is named after the effective uid.
  EXPECT_EQ(DriverSocketFolder(), "/var/tmp/tolv-drivers-" + std::to_string(::geteuid()));
  ::unsetenv("TMPDIR");
  EXPECT_EQ(DriverSocketFolder(), "/tmp/tolv-drivers-" + std::to_string(::geteuid()));
}

TEST(DriverWindow, OpenFindAndClose) {
  DriverEnv env;
  EXPECT_FALSE(FindDriverWindow(MdxDriverWindowClass));
  DriverWindowHost host;
  ASSERT_TRUE(host.Create(MdxDriverWindowClass));
  struct stat st;
  ASSERT_EQ(::lstat(DriverSocketFolder().c_str(), &st), 0);
  // The socket folder is made private to its owner.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(FindDriverWindow(MdxDriverWindowClass));
  EXPECT_FALSE(FindDriverWindow(ZmusicWindowClass));
  DriverWindowHost second;
  // While the first host holds the name, a second window of the same class cannot open.
  EXPECT_FALSE(second.Create(MdxDriverWindowClass)) << "one window of a class";

  // Stands in for the driver: it polls every 50 ms until the close request arrives, then answers
  // "ok".
  std::thread serve([&] {
    std::string line;
    while (!host.NextLine(50, line)) {
    }
    EXPECT_EQ(line, "close");
    host.Answer("ok");
  });
  // The call succeeds only once "ok" has come back within CloseWaitMs.
  EXPECT_TRUE(CloseDriverWindow(MdxDriverWindowClass, drivertest::CloseWaitMs));
  serve.join();
  host.Remove();
  EXPECT_FALSE(FindDriverWindow(MdxDriverWindowClass));
  // Remove deletes the socket file as well as closing the window.
  EXPECT_NE(::lstat(DriverSocketPath(MdxDriverWindowClass).c_str(), &st), 0)
      << "the name goes with the window";
}

TEST(DriverWindow, CloseWithoutAnAnswerGivesUp) {
  DriverEnv env;
  DriverWindowHost host;
  ASSERT_TRUE(host.Create(ZmusicWindowClass));
  std::atomic<bool> stop{false};
  // Reads each line but sleeps 400 ms without answering, which forces the close to time out.
  std::thread silent([&] {
    std::string line;
    while (!stop)
      if (host.NextLine(20, line)) std::this_thread::sleep_for(std::chrono::milliseconds(400));
  });
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(CloseDriverWindow(ZmusicWindowClass, 200));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The close must wait out its 200 ms limit; the upper bound leaves room for a slow scheduler.
  EXPECT_GE(ms, 190);
  EXPECT_LT(ms, 3000);
  stop = true;
  silent.join();
}

// A socket bound at the class's name in folder, listening or not.
int BindAt(const std::string& path, bool listening) {
  sockaddr_un a = {};
  a.sun_family = AF_UNIX;
  // The path is truncated to fit sun_path with its nul.
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Binding leaves a socket file at the path. Without listen, connections to it are refused.
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
  if (listening) {
    EXPECT_EQ(::listen(fd, 4), 0);
  }
  return fd;
}

TEST(DriverWindow, StaleSocketIsNoWindowAndIsReplaced) {
  DriverEnv env;
  // The folder is made by hand, so the stale name can be placed in it before any host exists.
  ASSERT_EQ(::mkdir(DriverSocketFolder().c_str(), 0700), 0);
  ::close(BindAt(DriverSocketPath(MdxDriverWindowClass), false));  // the name stays
  // A name that refuses connections does not count as a window, and Create takes the name over.
  EXPECT_FALSE(FindDriverWindow(MdxDriverWindowClass));
  DriverWindowHost host;
  EXPECT_TRUE(host.Create(MdxDriverWindowClass));
  EXPECT_TRUE(FindDriverWindow(MdxDriverWindowClass));
}

TEST(DriverWindow, RefusedFolders) {
  DriverEnv env;
  const std::string folder = DriverSocketFolder();
  // Open to others: a window inside is not believed, and no driver opens one.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const int listening = BindAt(DriverSocketPath(MdxDriverWindowClass), true);
  ASSERT_TRUE(FindDriverWindow(MdxDriverWindowClass));
  ::chmod(folder.c_str(), 0755);
  EXPECT_FALSE(FindDriverWindow(MdxDriverWindowClass));
  DriverWindowHost host;
  EXPECT_FALSE(host.Create(ZmusicWindowClass));
  ::close(listening);
  std::filesystem::remove_all(folder);

  // A symbolic link to a private folder with a window in it.
  const std::string real = env.runtime + "/real";
  ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
  const int behind = BindAt(real + "/" + MdxDriverWindowClass, true);
  // The folder path becomes a link to a private folder that does hold a window; the link is
  // refused all the same.
  ASSERT_EQ(::symlink(real.c_str(), folder.c_str()), 0);
  EXPECT_FALSE(FindDriverWindow(MdxDriverWindowClass));
  EXPECT_FALSE(host.Create(ZmusicWindowClass));
  ::close(behind);

  // A class name cannot reach out of the folder.
  EXPECT_FALSE(FindDriverWindow("../real/MDX DRIVE Sorel"));
  EXPECT_FALSE(host.Create("a/b"));
}

// A block made as the driver makes it, then changed as the case wants.
class Block : public testing::Test {
 protected:
  std::string Name() const { return DriverShmName(DriverBlockName); }
  // Members are destroyed in reverse order, so the view and then the host go before env.
  DriverEnv env;
  DriverBlockHost host;
  DriverBlockView view;
};

TEST_F(Block, MappedWhenPrivate) {
  ASSERT_TRUE(host.Create(DriverBlockName, 8192));
  struct stat st;
  ASSERT_EQ(::fstat(host.Fd(), &st), 0);
  // The driver's block is readable and writable only by its owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(view.Open(DriverBlockName));
  EXPECT_EQ(view.Size(), 8192u);
  int32_t lock;
  std::memcpy(&lock, view.Data() + DriverBlock::Lock, 4);
  // A new block starts with its lock word free.
  EXPECT_EQ(lock, DriverLockFree);
  // Both sides map the same memory, so a byte written through the view is seen by the host.
  view.Data()[100] = 42;
  EXPECT_EQ(host.Data()[100], 42);
  // Grown is fine (the view keeps its size); shrunk closes the view.
  ASSERT_EQ(::ftruncate(host.Fd(), 12288), 0);
  EXPECT_TRUE(view.StillValid());
  ASSERT_EQ(::ftruncate(host.Fd(), 4096), 0);
  // Once the block is smaller than the view's mapping, StillValid fails and the view closes
  // itself.
  EXPECT_FALSE(view.StillValid());
  EXPECT_FALSE(view.IsOpen());
  host.Remove();
  EXPECT_FALSE(view.Open(DriverBlockName)) << "the name goes with the driver";
}

TEST_F(Block, RefusedBlocks) {
  struct Case {
    const char* name;
    std::function<bool()> change;
  };
  const std::vector<Case> cases = {
      {"mode 0666", [&] { return ::fchmod(host.Fd(), 0666) == 0; }},
      {"group readable", [&] { return ::fchmod(host.Fd(), 0640) == 0; }},
      {"too small", [&] { return ::ftruncate(host.Fd(), 2048) == 0; }},
      {"empty", [&] { return ::ftruncate(host.Fd(), 0) == 0; }},
      {"too large", [&] { return ::ftruncate(host.Fd(), (2 << 20)) == 0; }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(host.Create(DriverBlockName, 4096));
    ASSERT_TRUE(c.change()) << c.name;
    EXPECT_FALSE(view.Open(DriverBlockName)) << c.name;
    EXPECT_FALSE(view.IsOpen());
    // Removing the block after each case lets the next Create start fresh.
    host.Remove();
  }
  EXPECT_FALSE(view.Open(DriverBlockName)) << "missing";
}

TEST_F(Block, AnotherUsersBlockIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the block away";
  ASSERT_TRUE(host.Create(DriverBlockName, 4096));
  // The block is handed to another uid and gid, so its owner no longer matches the caller.
  ASSERT_EQ(::fchown(host.Fd(), 65534, 65534), 0);
  EXPECT_FALSE(view.Open(DriverBlockName));
}

TEST_F(Block, StaleBlockIsReplacedByTheDriver) {
  const int fd = ::shm_open(Name().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 100), 0);
  ::close(fd);
  // Create succeeds despite the old name, and the view then accepts the result.
  ASSERT_TRUE(host.Create(DriverBlockName, 4096));
  EXPECT_TRUE(view.Open(DriverBlockName));
}

// The test driver's log for a start with argv.
std::vector<std::string> Started(DriverEnv& env, const std::string& program,
                                 const std::vector<std::string>& argv) {
  // The fake driver logs its start before it opens its window, so once the window is seen those
  // lines are in the log.
  const pid_t pid = StartDriverProgram(program, argv);
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(WaitUntil([] { return FindDriverWindow(ZmusicWindowClass); }, 3000)) << "started";
  EXPECT_TRUE(CloseDriverWindow(ZmusicWindowClass, drivertest::CloseWaitMs));
  int status = 0;
  // Reaping the child here means env.Log() reads the log after the driver has written "exit".
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return env.Log();
}

TEST(DriverProcess, ArgumentsReachTheProgramAsGiven) {
  DriverEnv env;
  // A path with spaces, shell metacharacters, backquotes and high bytes. If anything ran it
  // through a shell, the touch commands would leave files behind.
  const std::string odd = env.work + "/a b;c $(touch pwned) `touch pwned2` \x83\x5C\x83\x93\x83\x4F.zms";
  // argv[0] is given explicitly, and the trailing empty string must reach the driver as an
  // argument of its own.
  const std::vector<std::string> argv = {drivertest::FakeZmDriver(), "-S" + odd, "two words", ""};
  Started(env, drivertest::FakeZmDriver(), argv);
  const std::vector<std::string> logged = env.With("argv ");
  ASSERT_EQ(logged.size(), argv.size());
  for (size_t i = 0; i < argv.size(); ++i) EXPECT_EQ(logged[i], std::to_string(i) + " " + argv[i]);
  EXPECT_FALSE(std::filesystem::exists(env.File("pwned")));
  EXPECT_FALSE(std::filesystem::exists(env.File("pwned2")));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(DriverProcess, StartedDetachedWithNothingOfTheCaller) {
  DriverEnv env;
  // What the caller has that the driver must not inherit: an open
  // descriptor without close-on-exec, a blocked and an ignored signal.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GT(leaked, 2);
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  // SIGUSR1 is blocked in this thread and SIGUSR2 is ignored until the driver has been started;
  // both are restored afterwards.
  pthread_sigmask(SIG_BLOCK, &block, &old);
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ignore, &before);
  Started(env, drivertest::FakeZmDriver(), {drivertest::FakeZmDriver()});
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGUSR2, &before, nullptr);
  ::close(leaked);
  // The driver must report stdin on /dev/null, no descriptor above 2, leadership of its own
  // session, and no blocked or ignored signal among 1..31.
  EXPECT_TRUE(env.Has("stdin /dev/null"));
  EXPECT_TRUE(env.Has("fds")) << "no descriptor from 3 on";
  EXPECT_TRUE(env.Has("session 1"));
  EXPECT_TRUE(env.Has("signals 0 0"));
}

TEST(DriverProcess, ProgramsThatCannotStart) {
  DriverEnv env;
  // The script has no execute bit, so if it ran at all it would create "started".
  const std::string plain = env.Write("plain", "#!/bin/sh\ntouch started\n");
  ::chmod(plain.c_str(), 0644);
  const std::string folder = env.File("folder");
  ::mkdir(folder.c_str(), 0755);
  for (const std::string& program :
       {env.File("missing"), plain, folder, std::string(""), std::string("fake-zmdrive")}) {
    EXPECT_EQ(StartDriverProgram(program, {program}), -1) << program;
  }
  // An empty argv also returns -1.
  EXPECT_EQ(StartDriverProgram(drivertest::FakeZmDriver(), {}), -1) << "no argv";
  EXPECT_FALSE(std::filesystem::exists(env.File("started")));
}

TEST(DriverProcess, EndedDriversAreReaped) {
  DriverEnv env;
  const pid_t pid = StartDriverProgram(drivertest::FakeZmDriver(), {drivertest::FakeZmDriver()});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntil([] { return FindDriverWindow(ZmusicWindowClass); }, 3000));
  // ReapDriverPrograms counts the drivers still running, so it gives 1 while the window is open.
  EXPECT_EQ(ReapDriverPrograms(), 1) << "still running";
  EXPECT_TRUE(CloseDriverWindow(ZmusicWindowClass, drivertest::CloseWaitMs));
  ASSERT_TRUE(env.WaitFor("exit"));
  // Once the driver has logged its exit, reaping soon reaches 0.
  EXPECT_TRUE(WaitUntil([] { return ReapDriverPrograms() == 0; }, 2000));
  // kill with signal 0 failing with ESRCH shows the pid is gone entirely, not left as a zombie.
  EXPECT_EQ(::kill(pid, 0), -1) << "no zombie";
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
