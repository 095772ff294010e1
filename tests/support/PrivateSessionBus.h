#pragma once
// A session D-Bus of the test's own: dbus-daemon started with
// --print-address --nofork as a PrivateServer, ended when the object goes.
#include <memory>
#include <string>

#include "support/PrivateServer.h"

namespace tolvtest {

class PrivateSessionBus {
 public:
  PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // The bus's address; empty when no daemon runs (see Why).
  const std::string& Address() const { return address_; }
  const std::string& Why() const { return why_; }

 private:
  std::unique_ptr<PrivateServer> daemon_;
  std::string address_;
  std::string why_;
};

}  // namespace tolvtest
