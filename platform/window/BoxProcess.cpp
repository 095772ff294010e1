#include "platform/window/BoxProcess.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <new>

namespace {

// What the box's child and the program both see: the child's id while it
// runs, and whether boxes ended. A page shared with every child forked
// after it was mapped; never unmapped.
struct Shared {
  std::atomic<pid_t> child{0};
  std::atomic<bool> ended{false};
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

std::atomic<Shared*> shared{nullptr};
std::atomic<bool> ended{false};
// The fork to make fit: the one the thread that runs a box makes while it
// runs it. Read by the child in its own copy of memory.
bool asking = false;
pthread_t asker;
pid_t program = 0;

constexpr int Watched[] = {SIGTERM, SIGINT, SIGHUP};

// Closes the descriptors marked close-on-exec, by the list in /proc (a
// loop up to the usual limit without it). Only calls a forked child of a
// program with threads may make.
void CloseProgramsDescriptors() {
  auto closeIfPrivate = [](int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC)) ::close(fd);
  };
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    for (int fd = 3; fd < 4096; ++fd) closeIfPrivate(fd);
    return;
  }
  alignas(8) char buffer[4096];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      // struct linux_dirent64: inode (8 bytes), offset (8), record length
      // (2), type (1), name.
      uint16_t length = 0;
      __builtin_memcpy(&length, buffer + at + 16, sizeof length);
      const char* name = buffer + at + 19;
      int fd = 0;
      bool number = *name != 0;
      for (const char* c = name; *c && number; ++c) {
        number = *c >= '0' && *c <= '9';
        fd = fd * 10 + (*c - '0');
      }
      if (number && fd > 2 && fd != dir) closeIfPrivate(fd);
      at += length ? length : got;
    }
  }
  ::close(dir);
}

// In the child of every fork, before fork returns there.
void InForkedChild() {
  if (!asking || !pthread_equal(pthread_self(), asker)) return;
  Shared* page = shared.load();
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != program) ::_exit(1);
  CloseProgramsDescriptors();
  sigset_t watched;
  sigemptyset(&watched);
  for (int signal : Watched) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigaddset(&watched, signal);
  }
  ::sigprocmask(SIG_UNBLOCK, &watched, nullptr);
  // Known before boxes ending is looked at: either the program kills this
  // child, or this child sees the end and does not show its box.
  page->child.store(::getpid());
  if (page->ended.load()) ::_exit(1);
}

Shared* SharedPage() {
  static Shared* const page = [] {
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return static_cast<Shared*>(nullptr);
    ::pthread_atfork(nullptr, nullptr, InForkedChild);
    return new (memory) Shared;
  }();
  return page;
}

}  // namespace

int RunBox(const std::function<int()>& show, int refused) {
  Shared* page = SharedPage();
  shared.store(page);
  // After the page is known: EndRunningBoxes either is seen here or finds
  // the page.
  if (ended.load()) return refused;
  if (!page) return show();
  program = ::getpid();
  asker = pthread_self();
  asking = true;
  const int answer = show();
  asking = false;
  // SDL has reaped the child: its id is no one's to kill now.
  page->child.store(0);
  return answer;
}

void EndRunningBoxes() {
  ended.store(true);
  Shared* page = shared.load();
  if (!page) return;
  page->ended.store(true);
  if (const pid_t child = page->child.load(); child > 0) ::kill(-child, SIGKILL);
}
