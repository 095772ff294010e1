/*
 * Stands in for the window system in tests. Calls are written as text lines into log, and the
 * message loop is fed from input_, a queue of messages and idle markers. GetMessage hands out
 * queued messages first, then the posted quit, then a single WM_CLOSE while a window exists, and
 * otherwise marks the loop starved. PeekMessage uses up one idle marker to report an empty queue.
 * The screen outputs log under their own name, keep their size and copy each shown frame into
 * picture.
 */
#include "support/RecordingWindowSystem.h"

#include <algorithm>

#include "WinNumbers.h"

namespace tolvtest {

namespace {
// Each number is written after a space: {640, 480} gives " 640 480".
std::string Words(std::initializer_list<long long> numbers) {
  std::string s;
  for (long long n : numbers) s += " " + std::to_string(n);
  return s;
}
}  // namespace

// --- screen output ---

bool RecordingScreenOutput::Open(int32_t w, int32_t h) {
  // The call is logged even when failOpen makes it fail, and a failure leaves open, width and
  // height as they were.
  log_.push_back(name_ + ".Open" + Words({w, h}));
  if (failOpen) return false;
  open = true;
  width = w;
  height = h;
  return true;
}

void RecordingScreenOutput::SetPalette(const uint8_t* palette) {
  log_.push_back(name_ + (palette ? ".SetPalette" : ".SetPalette null"));
}

void RecordingScreenOutput::Show(const uint8_t* pixels, const int32_t* rows) {
  log_.push_back(name_ + ".Show");
  ++shows;
  // rows[y] is the offset of row y in pixels, and only width bytes are copied from each row, so
  // padding at the end of a row is dropped. Before any Open, width and height are 0 and picture
  // stays empty.
  picture.resize(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(pixels + rows[y], size_t(width), picture.begin() + ptrdiff_t(y) * width);
}

void RecordingScreenOutput::WindowToPicture(int32_t* x, int32_t* y) const {
  // down rounds toward minus infinity, not toward zero. With scale 2, -1 gives -((1+1)/2) = -1 and
  // -3 gives -2, where plain division would give 0 and -1.
  const auto down = [k = scale](int32_t v) { return v >= 0 ? v / k : -((k - 1 - v) / k); };
  *x = down(*x - left);
  *y = down(*y - top);
}

void RecordingScreenOutput::Close() {
  // Close only logs and clears open; picture and size are kept for the test to inspect.
  log_.push_back(name_ + ".Close");
  open = false;
}

// --- the window system ---

RecordingWindowSystem::RecordingWindowSystem() = default;

// Queues one WM_TIMER for each running timer unless one for that id is still waiting, so ticks do
// not pile up when the loop falls behind; the period ms is not used here.
void RecordingWindowSystem::QueueTicks() {
  for (const auto& [id, ms] : timers) {
    const bool waiting = std::any_of(input_.begin(), input_.end(), [id = id](const Input& i) {
      return !i.idle && i.message.message == WM_TIMER && i.message.wParam == id;
    });
    if (!waiting) Queue(WM_TIMER, id, 0);
  }
}

// Idle markers are left out; only real message numbers are listed, in queue order.
std::vector<int32_t> RecordingWindowSystem::QueuedMessages() const {
  std::vector<int32_t> out;
  for (const Input& i : input_)
    if (!i.idle) out.push_back(i.message.message);
  return out;
}

// A line that is shorter than prefix never matches, and an empty prefix returns the whole log.
std::vector<std::string> RecordingWindowSystem::Lines(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

bool RecordingWindowSystem::CreateMainWindow(const char* title, int32_t width, int32_t height) {
  // The call is logged before failCreateWindow is checked, so a failed creation still shows in the
  // log.
  log.push_back(std::string("CreateMainWindow ") + title + Words({width, height}));
  if (failCreateWindow) return false;
  window_ = true;
  x_ = y_ = 0;
  width_ = width;
  height_ = height;
  return true;
}

void RecordingWindowSystem::DestroyMainWindow() {
  log.push_back("DestroyMainWindow");
  // Without a window the call is only logged and no WM_DESTROY is queued.
  if (!window_) return;
  window_ = false;
  shown = false;
  // The window procedure hears of it before anything else.
  input_.push_front({false, {WM_DESTROY, 0, 0, {}}, {}});
}

void RecordingWindowSystem::Show(bool on) {
  log.push_back(on ? "Show 1" : "Show 0");
  shown = on;
}

void RecordingWindowSystem::Raise() { log.push_back("Raise"); }

// Returns the rectangle set by CreateMainWindow or SetWindowRect; nothing is logged.
void RecordingWindowSystem::GetWindowRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = x_, *y = y_, *width = width_, *height = height_;
}

void RecordingWindowSystem::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  log.push_back("SetWindowRect" + Words({x, y, width, height}));
  x_ = x, y_ = y, width_ = width, height_ = height;
}

bool RecordingWindowSystem::GetCursorPos(int32_t* x, int32_t* y) {
  *x = cursorX, *y = cursorY;
  return true;
}

void RecordingWindowSystem::ShowCursor(bool show) {
  log.push_back(show ? "ShowCursor 1" : "ShowCursor 0");
  cursorShown = show;
}

// Each idle marker at the front stands for one empty peek and is used up by it.
bool RecordingWindowSystem::PeekMessage() {
  if (!input_.empty() && input_.front().idle) {
    input_.pop_front();
    return false;
  }
  // Otherwise GetMessage has something: a message, the quit, or the close
  // that ends the input.
  return true;
}

bool RecordingWindowSystem::GetMessage(WindowMessage& out, int32_t* code) {
  while (!input_.empty() && input_.front().idle) input_.pop_front();
  // The message is handed out before its call runs, so a call can queue more input or change state
  // before the next GetMessage.
  if (!input_.empty()) {
    Input next = std::move(input_.front());
    input_.pop_front();
    out = std::move(next.message);
    if (next.call) next.call();
    return true;
  }
  // The quit is only seen once the queue is empty, so messages posted before PostQuitMessage are
  // still delivered.
  if (quit_) {
    *code = quitCode_;
    return false;
  }
  // WM_CLOSE is made up only once while closeSent_ stays set, so the loop is asked to close a
  // single time.
  if (window_ && !closeSent_) {
    closeSent_ = true;
    out = {WM_CLOSE, 0, 0, {}};
    return true;
  }
  // starved records that the loop asked with nothing left to give it and no quit posted; it is
  // given code -1.
  starved = true;
  *code = -1;
  return false;
}

void RecordingWindowSystem::PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) {
  log.push_back("PostMessage" + Words({message, wParam, lParam}));
  Queue(message, wParam, lParam);
}

void RecordingWindowSystem::PostQuitMessage(int32_t code) {
  log.push_back("PostQuitMessage" + Words({code}));
  // A quit does not clear the queue; it only takes effect when the queue runs dry.
  quit_ = true;
  quitCode_ = code;
}

bool RecordingWindowSystem::StartTimer(int32_t id, int32_t ms) {
  log.push_back("StartTimer" + Words({id, ms}));
  // A refused timer is logged but not kept; StartTimer with an id that is already running replaces
  // its period.
  if (refuseTimers) return false;
  timers[id] = ms;
  return true;
}

void RecordingWindowSystem::StopTimer(int32_t id) {
  log.push_back("StopTimer" + Words({id}));
  timers.erase(id);
  // Ticks already queued for the stopped timer are removed as well, so none of them arrive after
  // StopTimer.
  std::erase_if(input_, [id](const Input& i) {
    return !i.idle && i.message.message == WM_TIMER && i.message.wParam == id;
  });
}

bool RecordingWindowSystem::RegisterHotKey(int32_t id, uint32_t modifiers, uint32_t vk) {
  log.push_back("RegisterHotKey" + Words({id, modifiers, vk}));
  // Refusal depends only on the virtual key, not on id or modifiers.
  return !refusedHotKeys.count(vk);
}

void RecordingWindowSystem::UnregisterHotKey(int32_t id) { log.push_back("UnregisterHotKey" + Words({id})); }

bool RecordingWindowSystem::AddTrayIcon(int32_t message, const char* tip) {
  log.push_back("AddTrayIcon" + Words({message}) + " " + tip);
  trayIcon = true;
  return true;
}

bool RecordingWindowSystem::RemoveTrayIcon() {
  log.push_back("RemoveTrayIcon");
  // Reports whether an icon was there, so a second RemoveTrayIcon returns false.
  const bool was = trayIcon;
  trayIcon = false;
  return was;
}

int32_t RecordingWindowSystem::ShowPopupMenu(const MenuItem* items, int32_t count) {
  std::string line = "ShowPopupMenu";
  // Each item is logged as "command:text", in the order given.
  for (int32_t i = 0; i < count; ++i) line += " " + std::to_string(items[i].command) + ":" + items[i].text;
  log.push_back(line);
  // The same menuAnswer is returned whatever items were shown.
  return menuAnswer;
}

void RecordingWindowSystem::MessageBox(const char* text, const char* caption, bool error) {
  // The caption comes before the text, and both pass through ShiftJisToUtf8 before they reach the
  // log.
  log.push_back("MessageBox " + ShiftJisToUtf8(caption) + ": " + ShiftJisToUtf8(text) +
                (error ? " (error)" : ""));
}

void RecordingWindowSystem::RaiseProcessPriority() { log.push_back("RaiseProcessPriority"); }

void RecordingWindowSystem::LowerWindowThreadPriority() { log.push_back("LowerWindowThreadPriority"); }

}  // namespace tolvtest
