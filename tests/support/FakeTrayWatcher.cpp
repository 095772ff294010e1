/*
 * Plays the tray host on the bus at address, using two connections. One owns
 * org.kde.StatusNotifierWatcher and serves its method and two properties on a background thread.
 * The other calls registered items from the test's thread. Registrations flow from the Register
 * handler into Record, which appends under lock_ and wakes WaitForRegistrations. The thread starts
 * only when the constructor gets both connections and the name, and the destructor joins it before
 * closing either connection.
 */
#include "support/FakeTrayWatcher.h"

#include <systemd/sd-bus.h>

#include <chrono>

namespace tolvtest {

namespace {

// Every item is reached at this object path and interface; Click, Text, Flag and Icon all use
// them.
constexpr const char* ItemPath = "/StatusNotifierItem";
constexpr const char* ItemInterface = "org.kde.StatusNotifierItem";

// Method handler for RegisterStatusNotifierItem; userdata is the watcher passed along with the
// vtable.
int Register(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& watcher = *static_cast<FakeTrayWatcher*>(userdata);
  const char* service = nullptr;
  const int r = sd_bus_message_read(m, "s", &service);
  // An unreadable argument hands the negative read error back to sd-bus without recording
  // anything.
  if (r < 0) return r;
  watcher.Record(service);
  // Not answering leaves the caller waiting for its time-out.
  return watcher.Answers() ? sd_bus_reply_method_return(m, "") : 1;
}

// Property getter: always an empty string array, whatever has registered.
int Registered(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "as", 0);
}

int HostRegistered(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                   sd_bus_error*) {
  // Always reports a host as registered.
  return sd_bus_message_append(reply, "b", 1);
}

// Both properties are read-only, having no setters, and the method is open to unprivileged
// callers.
const sd_bus_vtable WatcherVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", Register, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", Registered, 0, 0),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", HostRegistered, 0, 0), SD_BUS_VTABLE_END};

// Builds a client connection to address step by step, stopping at the first negative result. On
// failure the half-made bus is released and the error returned, leaving *out untouched.
int Connect(const std::string& address, sd_bus** out) {
  sd_bus* bus = nullptr;
  int r = sd_bus_new(&bus);
  if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
  if (r >= 0) r = sd_bus_start(bus);
  // Method calls time out after 5,000,000 microseconds, that is, five seconds.
  if (r >= 0) r = sd_bus_set_method_call_timeout(bus, 5'000'000);
  if (r < 0) {
    sd_bus_unref(bus);
    return r;
  }
  *out = bus;
  return 0;
}

}  // namespace

FakeTrayWatcher::FakeTrayWatcher(const std::string& address, bool answer) : answer_(answer) {
  // Two connections, so the serving thread and the caller never share one sd_bus.
  if (Connect(address, &served_) < 0 || Connect(address, &client_) < 0) {
    why_ = "cannot connect to " + address;
    return;
  }
  // Without the name no item can find the watcher, so the thread is not started and Why reports
  // the reason.
  if (sd_bus_add_object_vtable(served_, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                               WatcherVtable, this) < 0 ||
      sd_bus_request_name(served_, "org.kde.StatusNotifierWatcher", 0) < 0) {
    why_ = "cannot own org.kde.StatusNotifierWatcher";
    return;
  }
  // Started last, only once both connections and the name are in place.
  thread_ = std::thread([this] { Serve(); });
}

FakeTrayWatcher::~FakeTrayWatcher() {
  // The loop sees stop_ within one 20 ms wait. The join must finish before served_ is closed,
  // because the thread still uses it.
  stop_.store(1);
  if (thread_.joinable()) thread_.join();
  sd_bus_flush_close_unref(served_);
  sd_bus_flush_close_unref(client_);
}

void FakeTrayWatcher::Serve() {
  while (!stop_.load()) {
    // A positive result means a message was handled and more may be waiting, so the loop goes
    // round at once; a negative one ends the thread.
    const int r = sd_bus_process(served_, nullptr);
    if (r < 0) return;
    if (r == 0) sd_bus_wait(served_, 20'000);  // wakes for stop_ now and then
  }
}

void FakeTrayWatcher::Record(const std::string& service) {
  // Runs on the watcher's thread, so registered_ is guarded by lock_.
  std::lock_guard<std::mutex> hold(lock_);
  registered_.push_back(service);
  changed_.notify_all();
}

std::vector<std::string> FakeTrayWatcher::WaitForRegistrations(size_t count, int seconds) {
  std::unique_lock<std::mutex> hold(lock_);
  // Returns on reaching the count or on the time-out, whichever comes first, so the copy may hold
  // fewer than count services.
  changed_.wait_for(hold, std::chrono::seconds(seconds), [&] { return registered_.size() >= count; });
  return registered_;
}

int FakeTrayWatcher::Click(const std::string& service, const char* method) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // Scroll is sent (3, "vertical"); every other method gets the position (10, 20).
  const bool scroll = std::string(method) == "Scroll";
  const int r = scroll ? sd_bus_call_method(client_, service.c_str(), ItemPath, ItemInterface, method, &error,
                                            nullptr, "is", 3, "vertical")
                       : sd_bus_call_method(client_, service.c_str(), ItemPath, ItemInterface, method, &error,
                                            nullptr, "ii", 10, 20);
  // The error's text is dropped; only the result is returned.
  sd_bus_error_free(&error);
  return r;
}

std::string FakeTrayWatcher::Text(const std::string& service, const char* property) {
  char* value = nullptr;
  std::string text;
  // On success sd-bus allocates value; on failure it stays null and the text stays empty.
  if (sd_bus_get_property_string(client_, service.c_str(), ItemPath, ItemInterface, property, nullptr,
                                 &value) >= 0)
    text = value;
  free(value);
  return text;
}

int FakeTrayWatcher::Flag(const std::string& service, const char* property) {
  int value = -1;
  // The boolean is read into an int, so a readable property answers 0 or 1 and a failure answers
  // -1.
  if (sd_bus_get_property_trivial(client_, service.c_str(), ItemPath, ItemInterface, property, nullptr, 'b',
                                  &value) < 0)
    return -1;
  return value;
}

FakeTrayWatcher::Pixmap FakeTrayWatcher::Icon(const std::string& service) {
  Pixmap p;
  sd_bus_message* reply = nullptr;
  if (sd_bus_get_property(client_, service.c_str(), ItemPath, ItemInterface, "IconPixmap", nullptr, &reply,
                          "a(iiay)") < 0)
    return p;
  // An empty array makes the struct enter return 0, leaving width and height at -1 and bytes at 0.
  // Only the first entry is ever read.
  const void* bytes = nullptr;
  // The reply comes positioned inside the property's variant.
  if (sd_bus_message_enter_container(reply, 'a', "(iiay)") >= 0 &&
      sd_bus_message_enter_container(reply, 'r', "iiay") > 0 &&
      sd_bus_message_read(reply, "ii", &p.width, &p.height) >= 0)
    sd_bus_message_read_array(reply, 'y', &bytes, &p.bytes);
  sd_bus_message_unref(reply);
  return p;
}

bool FakeTrayWatcher::HasOwner(const std::string& service) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int has = 0;
  // Asks the bus daemon; a failed call leaves has at 0, so the answer is false.
  if (sd_bus_call_method(client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", &error, &reply, "s", service.c_str()) >= 0)
    sd_bus_message_read(reply, "b", &has);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return has != 0;
}

}  // namespace tolvtest
