/*
 * Start fills a Thread with the title, icon, post callback and an eventfd, then starts a bus
 * thread running Run and blocks until Run reports whether opening the bus and registering worked.
 * On success, Serve dispatches bus traffic: property reads are answered by the vtable's getters,
 * Activate and ContextMenu calls reach post through Click, and a new watcher triggers registration
 * again. The destructor sets stop and signals the eventfd, so Serve leaves its poll, Flush sends
 * the queued replies, and closing the connection removes the item before the join.
 */
#include "platform/window/StatusNotifierItem.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>

#include "WinNumbers.h"
#include "platform/clock/Clock.h"
#include "platform/thread/Thread.h"

namespace {

constexpr const char* ItemPath = "/StatusNotifierItem";
constexpr const char* ItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* Watcher = "org.kde.StatusNotifierWatcher";
constexpr const char* WatcherPath = "/StatusNotifierWatcher";
// Every call on the bus gives up after this: a hung watcher or bus never
// holds the window thread, which waits for the registration.
constexpr uint64_t CallTimeoutUsec = 1'000'000;
// Replies still queued when the icon goes get this long to leave.
constexpr int64_t FlushMs = 500;

// sd-bus returns negative errno values, so -r turns them back into an errno for strerror; for
// example, r = -2 gives "what: No such file or directory".
std::string Reason(const char* what, int r) { return std::string(what) + ": " + strerror(-r); }

}  // namespace

// Shared by both threads: stop and wake are written by the destructor on the window thread, and
// everything else is used by the bus thread once Start has filled it in.
struct StatusNotifierItem::Thread {
  std::string title;
  std::string address;
  std::string name;
  Icon icon;
  Post post;
  // A non-blocking eventfd; the destructor writes to it to break Serve out of poll.
  int wake = -1;
  std::atomic<int32_t> stop{0};
  ::Thread thread;  // its nice value is the program's, not the window thread's

  void Run(std::promise<std::string> started);
  // Opens the bus, exports the item and registers it; "" or the reason.
  std::string Register(sd_bus* bus);
  void Serve(sd_bus* bus);
  void Flush(sd_bus* bus);
  // Waits for the bus or the wake-up; false when polling failed.
  bool Wait(sd_bus* bus, int timeoutMs);
  void Click(int32_t lParam) {
    // A call that comes in while the icon is being removed posts nothing.
    if (!stop.load()) post(lParam);
  }
};

namespace {

using ItemThread = StatusNotifierItem::Thread;

// userdata is the Thread registered with the vtable, so each bus call reaches the Click of its own
// item.
int Activate(sd_bus_message* m, void* userdata, sd_bus_error*) {
  static_cast<ItemThread*>(userdata)->Click(WM_LBUTTONUP);
  return sd_bus_reply_method_return(m, "");
}

int ContextMenu(sd_bus_message* m, void* userdata, sd_bus_error*) {
  static_cast<ItemThread*>(userdata)->Click(WM_RBUTTONUP);
  return sd_bus_reply_method_return(m, "");
}

// Accepted so the method exists for hosts, but it only replies and posts nothing.
int Scroll(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

// The bus says a watcher took over (the tray host restarted): the icon
// registers with it again. Only the bus itself sends this signal.
int WatcherChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const char *name = nullptr, *before = nullptr, *now = nullptr;
  // NameOwnerChanged carries the name, its old owner and its new owner; a message that does not
  // read as three strings is ignored.
  if (sd_bus_message_read(m, "sss", &name, &before, &now) < 0) return 0;
  // An empty new owner means the watcher left, and there is nothing to register with until another
  // one appears.
  if (strcmp(name, Watcher) != 0 || !*now) return 0;
  const auto& t = *static_cast<ItemThread*>(userdata);
  (void)sd_bus_call_method_async(sd_bus_message_get_bus(m), nullptr, Watcher, WatcherPath, Watcher,
                                 "RegisterStatusNotifierItem", nullptr, nullptr, "s", t.name.c_str());
  return 0;
}

int Text(sd_bus_message* reply, const char* property, const ItemThread& t) {
  // Each comparison names a different property, so at most one matches; IconName, OverlayIconName
  // and AttentionIconName match none and stay "".
  const char* value = "";
  if (!strcmp(property, "Category")) value = "ApplicationStatus";
  if (!strcmp(property, "Id")) value = "tolv";
  if (!strcmp(property, "Title")) value = t.title.c_str();
  if (!strcmp(property, "Status")) value = "Active";
  return sd_bus_message_append(reply, "s", value);
}

int TextProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                 void* userdata, sd_bus_error*) {
  return Text(reply, property, *static_cast<ItemThread*>(userdata));
}

// Writes the a(iiay) array; with a null icon it stays empty, which ToolTip uses, and otherwise it
// holds one (width, height, bytes) entry. The first error stops the remaining steps and is
// returned.
int Pixmaps(sd_bus_message* reply, const StatusNotifierItem::Icon* icon) {
  int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
  if (r >= 0 && icon) {
    r = sd_bus_message_open_container(reply, 'r', "iiay");
    if (r >= 0) r = sd_bus_message_append(reply, "ii", icon->width, icon->height);
    if (r >= 0) r = sd_bus_message_append_array(reply, 'y', icon->pixels.data(), icon->pixels.size());
    if (r >= 0) r = sd_bus_message_close_container(reply);
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int IconPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
               sd_bus_error*) {
  return Pixmaps(reply, &static_cast<ItemThread*>(userdata)->icon);
}

int ToolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
            sd_bus_error*) {
  const auto& t = *static_cast<ItemThread*>(userdata);
  // The tooltip struct is an icon name, pixmaps, a title and a description; only the title is
  // filled in.
  int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
  if (r >= 0) r = sd_bus_message_append(reply, "s", "");
  if (r >= 0) r = Pixmaps(reply, nullptr);
  if (r >= 0) r = sd_bus_message_append(reply, "ss", t.title.c_str(), "");
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int NoWindow(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "i", 0);
}

int NotAMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "b", 0);
}

constexpr uint64_t Fixed = SD_BUS_VTABLE_PROPERTY_CONST;

const sd_bus_vtable ItemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", TextProperty, 0, Fixed),
    SD_BUS_PROPERTY("Id", "s", TextProperty, 0, Fixed),
    SD_BUS_PROPERTY("Title", "s", TextProperty, 0, Fixed),
    SD_BUS_PROPERTY("Status", "s", TextProperty, 0, Fixed),
    SD_BUS_PROPERTY("IconName", "s", TextProperty, 0, Fixed),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", IconPixmap, 0, Fixed),
    SD_BUS_PROPERTY("OverlayIconName", "s", TextProperty, 0, Fixed),
    SD_BUS_PROPERTY("AttentionIconName", "s", TextProperty, 0, Fixed),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", ToolTip, 0, Fixed),
    SD_BUS_PROPERTY("WindowId", "i", NoWindow, 0, Fixed),
    SD_BUS_PROPERTY("ItemIsMenu", "b", NotAMenu, 0, Fixed),
    SD_BUS_METHOD("Activate", "ii", "", Activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", ContextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", ContextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", Scroll, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

int OpenBus(const std::string& address, sd_bus** out) {
  // An empty address means the user's session bus; otherwise a connection is built by hand and set
  // up as a bus client before it starts.
  if (address.empty()) return sd_bus_open_user(out);
  sd_bus* bus = nullptr;
  int r = sd_bus_new(&bus);
  if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
  if (r >= 0) r = sd_bus_start(bus);
  // Any failed step frees the half-built connection, and *out is left untouched.
  if (r < 0) {
    sd_bus_unref(bus);
    return r;
  }
  *out = bus;
  return 0;
}

// A small drawn icon, shown when none is given: an eighth note on a round
// dark-blue badge.
StatusNotifierItem::Icon DrawnIcon() {
  constexpr int32_t n = StatusNotifierItem::IconSize;
  std::array<uint32_t, n * n> argb{};
  auto put = [&](int x, int y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < n && y < n) argb[size_t(y * n + x)] = colour;
  };
  constexpr uint32_t Badge = 0xFF203A6Cu, Note = 0xFFF2D24Bu;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Distances are doubled so the centre of pixel x lies at x + 0.5 without fractions; with n =
      // 32, pixel (0, 0) gives dx = dy = -31 and 1922 > 900, so it is outside the badge, whose
      // radius is 15.
      const int dx = 2 * x + 1 - n, dy = 2 * y + 1 - n;
      if (dx * dx + dy * dy <= (n - 2) * (n - 2)) put(x, y, Badge);
      // The head: an ellipse around (12.5, 22.5).
      const int hx = 2 * x - 25, hy = 2 * y - 45;
      // In doubled units this is (hx/10)² + (hy/8)² <= 1, an ellipse 5 pixels across each side and
      // 4 pixels up and down.
      if (hx * hx * 64 + hy * hy * 100 <= 6400) put(x, y, Note);
    }
  for (int y = 6; y <= 22; ++y) put(16, y, Note), put(17, y, Note);                // the stem
  for (int i = 0; i < 7; ++i) put(18 + i, 7 + i, Note), put(18 + i, 8 + i, Note);  // the flag
  return StatusNotifierItem::IconFromArgb(argb.data(), n, n);
}

std::atomic<uint32_t> ItemsMade{0};

}  // namespace

std::string StatusNotifierItem::Thread::Register(sd_bus* bus) {
  // This is set before any call, so the synchronous RegisterStatusNotifierItem below waits at most
  // one second.
  int r = sd_bus_set_method_call_timeout(bus, CallTimeoutUsec);
  if (r < 0) return Reason("bus time-out", r);
  // The pid and a per-process counter keep names apart, so an item made again in the same process
  // does not clash with the last one; for pid 4242, the second item is "...-4242-2".
  name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++ItemsMade);
  r = sd_bus_request_name(bus, name.c_str(), 0);
  if (r < 0) return Reason("cannot own the item's bus name", r);
  r = sd_bus_add_object_vtable(bus, nullptr, ItemPath, ItemInterface, ItemVtable, this);
  if (r < 0) return Reason("cannot export the item", r);
  // Filtered by the daemon to the watcher's name: other names coming and
  // going on a busy session bus never wake this thread.
  r = sd_bus_add_match(bus, nullptr,
                       "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                       "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                       "arg0='org.kde.StatusNotifierWatcher'",
                       WatcherChanged, this);
  if (r < 0) return Reason("cannot follow the tray host", r);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // A failure here, for example no watcher owning the name, makes Start return null with this
  // reason.
  r = sd_bus_call_method(bus, Watcher, WatcherPath, Watcher, "RegisterStatusNotifierItem", &error, nullptr,
                         "s", name.c_str());
  if (r < 0) {
    std::string why = std::string("no tray host (") + (error.message ? error.message : strerror(-r)) + ")";
    sd_bus_error_free(&error);
    return why;
  }
  return {};
}

bool StatusNotifierItem::Thread::Wait(sd_bus* bus, int timeoutMs) {
  const int events = sd_bus_get_events(bus);
  const int fd = sd_bus_get_fd(bus);
  if (events < 0 || fd < 0) return false;
  uint64_t due = 0;
  // due is an absolute CLOCK_MONOTONIC time in microseconds, and UINT64_MAX means sd-bus needs no
  // timer.
  if (sd_bus_get_timeout(bus, &due) >= 0 && due != UINT64_MAX) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t now = uint64_t(ts.tv_sec) * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
    // The value is rounded up so poll never wakes before the deadline: 1500 µs left gives 2 ms,
    // and a deadline already past gives 0.
    const int busMs = due <= now ? 0 : int((due - now + 999) / 1000);
    // The earlier of the caller's limit and the bus deadline wins, and -1 (no limit) always gives
    // way to the bus deadline.
    if (timeoutMs < 0 || busMs < timeoutMs) timeoutMs = busMs;
  }
  pollfd fds[2] = {{fd, short(events), 0}, {wake, POLLIN, 0}};
  // An interrupted poll still counts as success, and the caller's loop simply runs again.
  return poll(fds, 2, timeoutMs) >= 0 || errno == EINTR;
}

void StatusNotifierItem::Thread::Serve(sd_bus* bus) {
  while (!stop.load()) {
    // A positive result means a message was handled and more may be waiting, so the loop processes
    // again before it sleeps.
    const int r = sd_bus_process(bus, nullptr);
    if (r < 0) return;  // the bus went away: so did the icon
    if (r > 0) continue;
    if (!Wait(bus, -1)) return;
  }
}

void StatusNotifierItem::Thread::Flush(sd_bus* bus) {
  // Replies to the last clicks are written out, for a bounded time. The
  // wake-up is taken first, so that the waits below really wait.
  uint64_t woken = 0;
  (void)!read(wake, &woken, sizeof woken);
  const int64_t end = Clock::NowMs() + FlushMs;
  for (;;) {
    uint64_t queued = 0;
    // The loop ends on a bus error or once no write is queued; otherwise it waits for the socket
    // to become writable again.
    if (sd_bus_process(bus, nullptr) < 0 || sd_bus_get_n_queued_write(bus, &queued) < 0 || queued == 0)
      return;
    const int64_t left = end - Clock::NowMs();
    // The remaining time shrinks on each pass, so the loop stops after at most FlushMs even if
    // writes never drain.
    if (left <= 0 || !Wait(bus, int(left))) return;
  }
}

void StatusNotifierItem::Thread::Run(std::promise<std::string> started) {
  sd_bus* bus = nullptr;
  const int r = OpenBus(address, &bus);
  if (r < 0) {
    // The promise is set on every path, so the result.get() in Start always returns.
    started.set_value(Reason("no session bus", r));
    return;
  }
  const std::string why = Register(bus);
  const bool registered = why.empty();
  started.set_value(why);
  if (registered) {
    Serve(bus);
    // Flush runs only after Serve has seen stop, so it sends the replies for the last clicks
    // before the connection closes.
    Flush(bus);
  }
  // Closing the connection takes the item's name off the bus: that is what
  // tells the watcher the icon is gone.
  sd_bus_close_unref(bus);
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<Thread> thread) : thread_(std::move(thread)) {}

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::Start(const std::string& title, Post post,
                                                              const std::string& address, std::string* error,
                                                              Icon icon) {
  auto t = std::make_unique<Thread>();
  t->title = title;
  // The size must match exactly; a 16 × 16 icon needs 1024 bytes, and anything else falls back to
  // the drawn badge.
  const bool given =
      icon.width > 0 && icon.height > 0 && icon.pixels.size() == size_t(icon.width) * size_t(icon.height) * 4;
  t->icon = given ? std::move(icon) : DrawnIcon();
  t->address = address;
  t->post = std::move(post);
  t->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (t->wake < 0) {
    if (error) *error = Reason("eventfd", -errno);
    return nullptr;
  }
  std::promise<std::string> started;
  std::future<std::string> result = started.get_future();
  Thread* raw = t.get();
  // The promise is held in a shared_ptr because a lambda that captured the move-only promise
  // itself could not be copied.
  auto promise = std::make_shared<std::promise<std::string>>(std::move(started));
  if (!t->thread.Start([raw, promise] { raw->Run(std::move(*promise)); }, ::Thread::MinStack)) {
    close(t->wake);
    if (error) *error = "cannot start the tray thread";
    return nullptr;
  }
  // Each step on the thread is bounded by the call time-out.
  const std::string why = result.get();
  // The item is built even on failure, so its destructor stops and joins a thread that has already
  // started.
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(std::move(t)));
  if (!why.empty()) {
    if (error) *error = why;
    return nullptr;  // the thread has ended or ends now; the destructor joins it
  }
  return item;
}

StatusNotifierItem::~StatusNotifierItem() {
  // stop is set before the wake-up, so Serve sees it as soon as poll returns.
  thread_->stop.store(1);
  const uint64_t one = 1;
  (void)!write(thread_->wake, &one, sizeof one);
  // The join comes before close, so the bus thread never polls a closed descriptor.
  thread_->thread.Join();
  close(thread_->wake);
}

// The name is filled in by Register on the bus thread and is only meaningful after a successful
// Start.
const std::string& StatusNotifierItem::Name() const { return thread_->name; }

StatusNotifierItem::Icon StatusNotifierItem::IconFromArgb(const uint32_t* argb, int32_t width,
                                                          int32_t height) {
  Icon icon;
  if (!argb || width < 1 || height < 1 || width > 256 || height > 256) return icon;
  icon.width = width, icon.height = height;
  icon.pixels.resize(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    uint8_t* at = &icon.pixels[i * 4];
    // Each word is written big-endian as A, R, G, B; 0x80FF0000 becomes the bytes 0x80, 0xFF,
    // 0x00, 0x00.
    at[0] = uint8_t(argb[i] >> 24), at[1] = uint8_t(argb[i] >> 16), at[2] = uint8_t(argb[i] >> 8);
    at[3] = uint8_t(argb[i]);
  }
  return icon;
}
