#include "support/PrivateSessionBus.h"

#include <cstdlib>

namespace tolvtest {

PrivateSessionBus::PrivateSessionBus() {
  if (system("command -v dbus-daemon >/dev/null") != 0) {
    why_ = "dbus-daemon is not installed (package dbus-daemon)";
    return;
  }
  // The daemon prints its address on its standard output once it listens;
  // its complaints about limits a test cannot raise are noise (/dev/null).
  daemon_ = std::make_unique<PrivateServer>(
      std::vector<std::string>{"dbus-daemon", "--session", "--print-address", "--nofork"}, 1, 30);
  if (!daemon_->Up()) {
    why_ = "dbus-daemon printed no address (" + daemon_->Why() + ")";
    return;
  }
  address_ = daemon_->Line();
}

}  // namespace tolvtest
