#include "platform/thread/Thread.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {
std::atomic<int32_t> unjoined{0};
std::atomic<int32_t> startsBeforeFailing{0}, failingStarts{0};

// True when this start is one FailStarts asked to fail.
bool StartFailsForTest() {
  if (failingStarts.load() <= 0) return false;
  if (startsBeforeFailing.load() > 0) {
    startsBeforeFailing.fetch_sub(1);
    return false;
  }
  return failingStarts.fetch_sub(1) > 0;
}

// The nice value the program started with. Linux threads inherit their
// creator's nice value, and the window thread lowers its own when the
// window is activated: the threads it starts go back to this one.
const int BaseNice = getpriority(PRIO_PROCESS, 0);

struct Launch {
  std::function<void()> body;
  std::atomic<uintptr_t>* self;
};

void* Trampoline(void* arg) {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(arg));
  launch->self->store(uintptr_t(pthread_self()));
  if (getpriority(PRIO_PROCESS, 0) != BaseNice) (void)setpriority(PRIO_PROCESS, 0, BaseNice);
  launch->body();
  return nullptr;
}
}  // namespace

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body, size_t stackBytes) {
  if (started_ || !body || StartFailsForTest()) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, std::max(stackBytes, MinStack));
  auto* launch = new Launch{std::move(body), &self_};
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, Trampoline, launch);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete launch;
    return false;
  }
  handle_ = uintptr_t(thread);
  started_ = true;
  unjoined.fetch_add(1);
  return true;
}

void Thread::Join() {
  if (!started_) return;
  pthread_join(pthread_t(handle_), nullptr);
  started_ = false;
  handle_ = 0;
  self_.store(0);
  unjoined.fetch_sub(1);
}

bool Thread::IsCurrent() const {
  const uintptr_t self = self_.load();
  return self != 0 && pthread_equal(pthread_t(self), pthread_self());
}

int32_t Thread::Unjoined() { return unjoined.load(); }

void Thread::FailStarts(int32_t skip, int32_t count) {
  failingStarts.store(0);
  startsBeforeFailing.store(skip);
  failingStarts.store(count);
}
