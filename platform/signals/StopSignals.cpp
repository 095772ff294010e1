#include "platform/signals/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

constexpr int Watched[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int WatchedCount = sizeof Watched / sizeof Watched[0];
constexpr unsigned char WakeToEnd = 0;  // not a signal: the watch ends

// The handler's state: where it writes, the first signal and whether the
// run is over.
std::atomic<int> handlerPipe{-1};
std::atomic<int> firstSignal{0};
std::atomic<bool> finished{false};
struct sigaction previous[WatchedCount];
bool installed[WatchedCount];

extern "C" void NoteSignal(int signal) {
  // Noted before the run's end is looked at: either Finish's caller reads
  // it, or this handler sees the end and ends the process itself.
  int none = 0;
  firstSignal.compare_exchange_strong(none, signal);
  if (finished.load()) ::_exit(128 + signal);
  const int saved = errno;
  const int fd = handlerPipe.load();
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe already holds a signal to act on.
  if (fd >= 0 && ::write(fd, &number, 1) < 0) {
  }
  errno = saved;
}

}  // namespace

CStopSignals::~CStopSignals() { Stop(); }

bool CStopSignals::Watch(StopFn onStop) {
  if (watching_ || handlerPipe.load() >= 0 || finished.load()) return false;
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return false;
  ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
  onStop_ = std::move(onStop);
  if (!thread_.Start([this] { Run(); }, Thread::MinStack)) {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    pipe_[0] = pipe_[1] = -1;
    return false;
  }
  firstSignal.store(0);
  handlerPipe.store(pipe_[1]);
  for (int i = 0; i < WatchedCount; ++i) {
    installed[i] = false;
    struct sigaction now {};
    if (::sigaction(Watched[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed[i] = ::sigaction(Watched[i], &action, &previous[i]) == 0;
  }
  watching_ = true;
  return true;
}

void CStopSignals::Stop() {
  if (!watching_) return;
  for (int i = 0; i < WatchedCount; ++i)
    if (installed[i]) ::sigaction(Watched[i], &previous[i], nullptr);
  EndThread();
  ::close(pipe_[1]);
  pipe_[1] = -1;
}

void CStopSignals::Finish() {
  if (!watching_) return;
  finished.store(true);
  // The write end stays open to the end: a handler that took it just
  // before never writes into a descriptor opened again under its number.
  EndThread();
}

int CStopSignals::Received() const { return firstSignal.load(); }

// The signals written before the wake are read first: each has its call.
void CStopSignals::EndThread() {
  watching_ = false;
  handlerPipe.store(-1);
  const unsigned char wake = WakeToEnd;
  if (::write(pipe_[1], &wake, 1) < 0) {
  }
  thread_.Join();
  ::close(pipe_[0]);
  pipe_[0] = -1;
}

void CStopSignals::Run() {
  int count = 0;
  for (;;) {
    unsigned char number = 0;
    const ssize_t got = ::read(pipe_[0], &number, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || number == WakeToEnd) return;
    const int signal = number;
    if (onStop_) onStop_(signal, ++count);
    if (count > 1) {
      // Ended the system's way for this signal, now.
      ::signal(signal, SIG_DFL);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal);
      ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
      ::raise(signal);
      ::_exit(128 + signal);
    }
  }
}
