#pragma once
// The tray icon on a Linux desktop: a StatusNotifierItem on the session
// D-Bus, registered with the desktop's org.kde.StatusNotifierWatcher. The
// bus connection lives on a thread of its own; the item's methods only
// call post with a fixed click (514 Activate, 517 ContextMenu and
// SecondaryActivate) and never touch anything else. Nothing a peer sends
// is trusted: the clicks' arguments are never read; the only words read
// are the bus daemon's own news of a new watcher, to register again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The item's icon: width × height pixels as ARGB32 in network byte order,
// as the IconPixmap property carries them. Empty: a drawn one.
struct StatusNotifierIcon {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

class StatusNotifierItem {
 public:
  // Called on the bus thread with the click as a tray message's lParam.
  using Post = std::function<void(int32_t lParam)>;
  using Icon = StatusNotifierIcon;

  // Connects (address: a D-Bus address, empty for the user's session
  // bus), exports the item titled title (UTF-8) and registers it with the
  // watcher. Null, with the reason in *error, when there is no bus or no
  // watcher takes it (no tray host). Every bus call is bounded in time.
  static std::unique_ptr<StatusNotifierItem> Start(const std::string& title, Post post,
                                                   const std::string& address = {},
                                                   std::string* error = nullptr, Icon icon = {});
  // Unregisters (the item's name leaves the bus) and joins the thread.
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // The bus name the item registered under.
  const std::string& Name() const;

  // The width and height of the icon drawn when none is given.
  static constexpr int32_t IconSize = 32;
  // An icon from ARGB words (the window's icon); empty when the size is
  // not 1..256 a side.
  static Icon IconFromArgb(const uint32_t* argb, int32_t width, int32_t height);

  struct Thread;

 private:
  explicit StatusNotifierItem(std::unique_ptr<Thread> thread);
  std::unique_ptr<Thread> thread_;
};
