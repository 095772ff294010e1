#pragma once
// A session D-Bus of the test's own: dbus-daemon started with
// --print-address --nofork, ended when the object goes.
#include <sys/types.h>

#include <string>

namespace tolvtest {

class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // The bus's address; empty when no daemon runs (see Why).
  const std::string& Address() const { return address_; }
  const std::string& Why() const { return why_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
  std::string why_;
};

}  // namespace tolvtest
