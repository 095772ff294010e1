// Construction, the instance messages and the placed widgets.
#include "FileSelector.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "CCommandQueue.h"
#include "CSoundDevice.h"
#include "HostExports.h"
#include "SelectorHost.h"

using selector::Host;

namespace {

// The AutoRepeat interval while a mouse button is held.
constexpr int32_t RepeatMs = 50;
// The host slots that PutDemo is given for the scrollbar and the two buttons.
constexpr int32_t ScrollBarSlot = 3, ButtonSlot = 4;

// Falls back to "/" when getcwd fails or gives a relative path, and always returns a trailing '/'.
std::string WorkingDirectory() {
  std::string dir;
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer)) dir = buffer;
  if (dir.empty() || dir[0] != '/') dir = "/";
  if (dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

FileSelector::FileSelector() : dir_(WorkingDirectory()) { ReadLoaderTable(); }

// Reads each loader's extension list and format from the live device until GetLoaderExtensions
// fails or MaxLoaders rows are filled. count is the number of rows filled, and 0 without a device.
void FileSelector::ReadLoaderTable() {
  loaders.count = 0;
  CSoundDevice* device = selector::LiveDevice();
  if (!device) return;
  // The device writes each list straight into the table's row.
  static_assert(LoaderTable::ListSize == LoaderExtensionsBufferSize);
  for (int32_t i = 0; i < LoaderTable::MaxLoaders; ++i) {
    char* list = loaders.lists[i];
    std::memset(list, 0, LoaderTable::ListSize);
    if (!device->GetLoaderExtensions(list, i)) break;
    // Makes sure the row ends in a terminator even if the device filled it.
    list[LoaderTable::ListSize - 1] = 0;
    loaders.formats[i] = device->GetLoaderFormat(i);
    loaders.count = i + 1;
  }
}

// Null before the first listing and for any index out of range; a null ends Draw's row loop.
const FileItem* FileSelector::Item(int32_t index) const {
  return listed_ && index >= 0 && size_t(index) < items_.size() ? &items_[size_t(index)] : nullptr;
}

// The range is the item count, the page is the visible rows and the position is the cursor.
void FileSelector::UpdateScrollBar() const {
  selector::UpdateScrollBar(scrollbar, std::max(ItemCount(), 0), visibleRows, cursor);
}

// Negative coordinates keep the current position, so SetSize can use this call just to move the
// widgets. The scrollbar goes at the right edge below the header, and the buttons go 41 and 25
// pixels in from the right. The buttons' kinds, 0 and 1, are sent again each time.
void FileSelector::MoveTo(int32_t nx, int32_t ny) {
  if (nx >= 0 && ny >= 0) x = nx, y = ny;
  selector::SendTo(scrollbar, WM_MOVE, 0, PackWords(x + width - 9, y + ListTop));
  selector::SendTo(leftButton, DemoMsgSetButtonKind, 0, 0);
  selector::SendTo(leftButton, WM_MOVE, 0, PackWords(x + width - 41, y));
  selector::SendTo(rightButton, DemoMsgSetButtonKind, 1, 0);
  selector::SendTo(rightButton, WM_MOVE, 0, PackWords(x + width - 25, y));
}

// Negative sizes become 0; the visible rows are the whole rows below ListTop.
void FileSelector::SetSize(int32_t w, int32_t h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  visibleRows = std::max((height - ListTop) / RowHeight, 0);
  UpdateScrollBar();
  selector::SendTo(scrollbar, WM_SIZE, 0, PackWords(8, std::max(height - ListTop, 0)));
  // The widgets stand at the right edge: a new width moves them with it.
  MoveTo(-1, -1);
}

// Runs on DemoMsgInserted with the selector's own index, and each run asks the host for three new
// widgets. The buttons notify DemoMsgUser and DemoMsgUser + 1 to ownIndex, which Proc turns into
// the left and right keys.
void FileSelector::PlaceWidgets(int32_t index) {
  ownIndex = index;
  if (Host && Host->PutDemo) {
    scrollbar = Host->PutDemo(ScrollBarSlot, 0, 0);
    leftButton = Host->PutDemo(ButtonSlot, 0, 0);
    rightButton = Host->PutDemo(ButtonSlot, 0, 0);
  }
  MoveTo(x, y);
  selector::SendTo(scrollbar, WM_SIZE, 0, PackWords(8, std::max(height - ListTop, 0)));
  selector::SendTo(leftButton, DemoMsgSetNotify, DemoMsgUser, ownIndex);
  selector::SendTo(rightButton, DemoMsgSetNotify, DemoMsgUser + 1, ownIndex);
  viewer.SetScrollBar(scrollbar);
  UpdateScrollBar();
}

// Called once per draw. It takes at most one step per RepeatMs, and only while the mouse is inside
// the selector: the left button steps down, the right steps up.
void FileSelector::AutoRepeat() {
  const uint32_t now = GetTickCount();
  if (now - repeatTick < uint32_t(RepeatMs)) return;
  repeatTick = now;
  if (mouseX < 0 || mouseX >= width || mouseY < 0 || mouseY >= height) return;
  if (buttons & 1)
    Key(VK_DOWN);
  else if (buttons & 2)
    Key(VK_UP);
}

bool FileSelector::InNameArea() const { return mouseX >= 0 && mouseX < NameAreaWidth && mouseY >= 0; }

// While the text is shown, the arrow buttons are inactive and held buttons are forgotten. A double
// click, Backspace, Tab or Return goes back to the list.
intptr_t FileSelector::TextViewProc(int32_t message, intptr_t a, intptr_t b) {
  selector::SendTo(leftButton, DemoMsgActivate, 0, 0);
  selector::SendTo(rightButton, DemoMsgActivate, 0, 0);
  buttons = 0;
  const bool leave = message == WM_LBUTTONDBLCLK ||
                     (message == WM_KEYDOWN && (a == VK_BACK || a == VK_TAB || a == VK_RETURN));
  if (leave) {
    mode &= ~ModeText;
    UpdateScrollBar();
    return 1;
  }
  return viewer.Proc(message, a, b);
}

// DemoMsgShow is handled even while hidden, so the selector can be shown again; every other
// message is ignored while hidden.
intptr_t FileSelector::Proc(int32_t message, intptr_t a, intptr_t b) {
  if (message == DemoMsgShow) {
    // The arrow buttons go with it, so that a hidden selector leaves no
    // buttons to click over what is shown in its place.
    for (int32_t widget : {scrollbar, leftButton, rightButton}) selector::SendTo(widget, DemoMsgShow, a, 0);
    visible = int32_t(a);
    return 0;
  }
  if (!visible) return 0;
  if (mode & ModeText) return TextViewProc(message, a, b);
  // Turns the buttons back on after the text view turned them off.
  selector::SendTo(leftButton, DemoMsgActivate, 1, 0);
  selector::SendTo(rightButton, DemoMsgActivate, 1, 0);
  switch (message) {
    case WM_MOVE:
      viewer.Proc(message, a, b);
      MoveTo(SignedLowWord(b), SignedHighWord(b));
      return 0;
    case WM_SIZE:
      viewer.Proc(message, a, b);
      SetSize(LowWord(b), HighWord(b));
      return 0;
    case WM_KEYDOWN:
      return Key(int32_t(a));
    case WM_MOUSEMOVE:
      mouseX = SignedLowWord(b);
      // Relative to the list top, so a negative value lies over the header.
      mouseY = SignedHighWord(b) - ListTop;
      return 0;
    case WM_LBUTTONDOWN:
      buttons |= 1;
      if (InNameArea()) {
        // Picks the row under the mouse and opens it as Return does.
        cursor = mouseY / RowHeight + top;
        Key(VK_RETURN);
      } else {
        Key(VK_DOWN);
      }
      // The first repeat comes RepeatMs after the press.
      repeatTick = GetTickCount();
      return 0;
    case WM_LBUTTONUP:
      buttons &= ~1;
      return 0;
    case WM_RBUTTONDOWN:
      buttons |= 2;
      if (!InNameArea()) Key(VK_UP);
      repeatTick = GetTickCount();
      return 0;
    case WM_RBUTTONUP:
      buttons &= ~2;
      return 0;
    case DemoMsgDraw:
      Draw(reinterpret_cast<const DemoSurface*>(a));
      AutoRepeat();
      return 0;
    case DemoMsgInserted:
      PlaceWidgets(int32_t(a));
      return 0;
    case DemoMsgUser:
      return Key(VK_LEFT);
    case DemoMsgUser + 1:
      return Key(VK_RIGHT);
    default:
      return 0;
  }
}
