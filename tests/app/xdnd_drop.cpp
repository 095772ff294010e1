// A drag source for the tests: drops one or more paths on an X window the
// way a file manager does (XDND, text/uri-list of percent-encoded file://
// URIs) and returns once the target said it finished.
//
//   tolv-xdnd-drop [--timeout SECONDS] WINDOW PATH...
//
// WINDOW is the id xdotool prints (decimal or 0x hex). Status 0 when the
// target accepted and finished, 1 when it refused, 2 on a time-out or a
// usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The enter message carries the lower of this and the target's XdndAware version.
constexpr long OurVersion = 5;

std::string Uri(const std::string& path) {
  std::string uri = "file://";
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += char(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

struct Atoms {
  Atom aware, enter, position, status, drop, finished, selection, copy, uriList;
  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        copy(XInternAtom(d, "XdndActionCopy", False)),
        uriList(XInternAtom(d, "text/uri-list", False)) {}
};

class Source {
 public:
  Source(Display* d, Window target, std::string data, double seconds)
      : d_(d),
        a_(d),
        target_(target),
        data_(std::move(data)),
        deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000))) {
    // An unmapped 1x1 window serves as the source id and the selection owner. PropertyChangeMask
    // lets ServerTime see changes to its own property.
    self_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, self_, PropertyChangeMask);
  }
  ~Source() { XDestroyWindow(d_, self_); }

  int Run() {
    const long version = TargetVersion();
    if (version < 0) return Fail(1, "the window takes no drops (no XdndAware)");
    const Time now = ServerTime();
    // XSetSelectionOwner has no effect when the time is older than the last ownership change, so
    // ownership is checked next.
    XSetSelectionOwner(d_, a_.selection, self_, now);
    if (XGetSelectionOwner(d_, a_.selection) != self_) return Fail(2, "cannot own XdndSelection");

    // In XdndEnter, the top byte of l[1] is the version, with bit 0 clear because there are no
    // more than three types. The single type, text/uri-list, goes in l[2].
    Send(a_.enter, {long(self_), std::min(version, OurVersion) << 24, long(a_.uriList), 0, 0});
    int x = 0, y = 0;
    Window child;
    // The point 8,8 inside the target, in root coordinates. XdndPosition packs x into the high 16
    // bits and y into the low 16.
    XTranslateCoordinates(d_, target_, DefaultRootWindow(d_), 8, 8, &x, &y, &child);
    Send(a_.position, {long(self_), 0, long(x) << 16 | long(y), long(now), long(a_.copy)});
    XEvent e;
    if (!WaitFor(a_.status, e)) return Fail(2, "no XdndStatus");
    // Bit 0 of the status's l[1] says the target will accept. On refusal, XdndLeave is sent and
    // XSync pushes it out before exit.
    if (!(e.xclient.data.l[1] & 1)) {
      Send(XInternAtom(d_, "XdndLeave", False), {long(self_), 0, 0, 0, 0});
      XSync(d_, False);
      return Fail(1, "the window refused the drop");
    }
    // The target fetches the data through the selection after the drop. WaitFor answers that
    // request while waiting for XdndFinished.
    Send(a_.drop, {long(self_), 0, long(now), 0, 0});
    if (!WaitFor(a_.finished, e)) return Fail(2, "no XdndFinished");
    return 0;
  }

 private:
  long TargetVersion() {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = nullptr;
    long version = -1;
    // Reads one format-32 item of XdndAware. Xlib returns format-32 data as an array of long, so
    // it is read as unsigned long.
    if (XGetWindowProperty(d_, target_, a_.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &value) == Success &&
        value && count == 1 && format == 32)
      version = long(*reinterpret_cast<unsigned long*>(value));
    if (value) XFree(value);
    return version;
  }

  // A timestamp of the server: a property change on our own window.
  Time ServerTime() {
    // Appending zero bytes changes nothing but still yields a PropertyNotify stamped with the
    // server time. Other events are dropped, and a time-out gives CurrentTime.
    XChangeProperty(d_, self_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    while (Next(e))
      if (e.type == PropertyNotify && e.xproperty.window == self_) return e.xproperty.time;
    return CurrentTime;
  }

  // With an empty event mask, the event goes to the client that created the target window. Every
  // caller gives five words, the size of data.l.
  void Send(Atom type, std::initializer_list<long> words) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d_;
    e.xclient.window = target_;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    int i = 0;
    for (long w : words) e.xclient.data.l[i++] = w;
    XSendEvent(d_, target_, False, NoEventMask, &e);
    XFlush(d_);
  }

  // The next event within the time limit; selection requests are answered
  // on the way.
  bool WaitFor(Atom clientType, XEvent& e) {
    // Events other than selection requests and the awaited message are discarded.
    while (Next(e)) {
      if (e.type == SelectionRequest) Answer(e.xselectionrequest);
      if (e.type == ClientMessage && e.xclient.message_type == clientType) return true;
    }
    return false;
  }

  void Answer(const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d_;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    // Only text/uri-list requests on XdndSelection get data. Any other request gets property None,
    // which refuses it. A requestor that named no property gets the data under the target atom.
    if (r.selection == a_.selection && r.target == a_.uriList) {
      const Atom property = r.property != None ? r.property : r.target;
      XChangeProperty(d_, r.requestor, property, a_.uriList, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data_.data()), int(data_.size()));
      reply.xselection.property = property;
    }
    XSendEvent(d_, r.requestor, False, NoEventMask, &reply);
    XFlush(d_);
  }

  bool Next(XEvent& e) {
    for (;;) {
      if (XPending(d_)) {
        XNextEvent(d_, &e);
        return true;
      }
      // Polls for at most a second and then rechecks both the queue and the deadline.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) return false;
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      poll(&p, 1, int(std::min<long long>(left, 1000)));
    }
  }

  int Fail(int status, const char* why) {
    std::fprintf(stderr, "tolv-xdnd-drop: %s\n", why);
    return status;
  }

  Display* d_;
  Atoms a_;
  Window target_;
  Window self_;
  std::string data_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 30;
  int at = 1;
  // --timeout is recognised only as the first argument. A value atof cannot read gives 0, which
  // the next check rejects.
  if (at + 1 < argc && std::strcmp(argv[at], "--timeout") == 0) {
    seconds = std::atof(argv[at + 1]);
    at += 2;
  }
  if (argc - at < 2 || seconds <= 0) {
    std::fprintf(stderr, "usage: tolv-xdnd-drop [--timeout SECONDS] WINDOW PATH...\n");
    return 2;
  }
  // Base 0 accepts decimal or 0x hex. Unreadable text gives window 0.
  const Window target = Window(std::strtoul(argv[at], nullptr, 0));
  std::string list;
  char here[4096] = "";
  // If getcwd fails, a relative path is taken from the root, as "/" + path.
  if (!getcwd(here, sizeof here)) here[0] = 0;
  for (int i = at + 1; i < argc; ++i) {
    const std::string path = argv[i];
    // text/uri-list ends every line with CRLF.
    list += Uri(path[0] == '/' ? path : std::string(here) + "/" + path) + "\r\n";
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "tolv-xdnd-drop: no display\n");
    return 2;
  }
  int status;
  {
    Source source(d, target, list, seconds);
    status = source.Run();
  }
  XCloseDisplay(d);
  return status;
}
