#pragma once
// A stand-in for the desktop's tray host: owns org.kde.StatusNotifierWatcher
// on a bus, records every RegisterStatusNotifierItem on a thread of its
// own, and calls on the registered items (clicks, properties) over a
// second connection from the caller's thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;

namespace tolvtest {

class FakeTrayWatcher {
 public:
  // answer false: the watcher takes registrations but never replies.
  explicit FakeTrayWatcher(const std::string& address, bool answer = true);
  ~FakeTrayWatcher();
  FakeTrayWatcher(const FakeTrayWatcher&) = delete;
  FakeTrayWatcher& operator=(const FakeTrayWatcher&) = delete;

  // Empty once the watcher owns its name, else the reason.
  const std::string& Why() const { return why_; }

  // The services registered so far, after waiting up to seconds for at
  // least count of them.
  std::vector<std::string> WaitForRegistrations(size_t count, int seconds);

  // Calls method (Activate, ContextMenu, SecondaryActivate: two ints;
  // Scroll: int and string) on the item; the sd-bus result (< 0 failed).
  int Click(const std::string& service, const char* method);
  // A string or boolean property of the item ("" / -1 when unreadable).
  std::string Text(const std::string& service, const char* property);
  int Flag(const std::string& service, const char* property);
  // The first IconPixmap entry: width, height and its byte count.
  struct Pixmap {
    int32_t width = -1, height = -1;
    size_t bytes = 0;
  };
  Pixmap Icon(const std::string& service);
  // True while somebody owns service (false once the item left the bus).
  bool HasOwner(const std::string& service);

  // Called on the watcher's thread.
  void Record(const std::string& service);
  bool Answers() const { return answer_; }

 private:
  void Serve();

  bool answer_;
  std::string why_;
  sd_bus* served_ = nullptr;  // the watcher's thread only
  sd_bus* client_ = nullptr;  // the caller's thread only
  std::atomic<int32_t> stop_{0};
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> registered_;
};

}  // namespace tolvtest
