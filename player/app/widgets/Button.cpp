// The arrow button: a click sends its notify message to another instance.
#include "CallBackTable.h"
#include "DemoClass.h"
#include "WinNumbers.h"
#include "player/app/widgets/BuiltinWidgets.h"

namespace {

// State of one button. The sprites and the services table below are shared by every instance.
struct Button : widgets::Box {
  int32_t ownIndex = -1;
  // notify is the message sent on a click; target is the demo index of the instance that receives
  // it. A negative target sends nothing.
  int32_t notify = -1, target = -1;
  // The sprite drawn for the button, 0 or 1.
  int32_t kind = 0;

  static constexpr const char* ClassName = "BUTTON";
  static constexpr intptr_t DestroyAnswer = 1;
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t b);
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

const CallBackTable* Cb = nullptr;
SpriteArray* Sprites = nullptr;

constexpr int32_t SpriteRows[] = {
    0,  0, 64, 56, 16, 8, 0, 0, 0, 0, 0,  //
    1,  0, 80, 56, 16, 8, 0, 0, 0, 0, 0,  //
    -1, 0, 0,  0,  0,  0, 0, 0, 0, 0, 0,
};

intptr_t Button::ClassMessage(int32_t message, intptr_t a, intptr_t) {
  switch (message) {
    case DemoMsgStaticCreate:
      // Filled from the sheet once per class start; the class start fails when this returns null.
      Sprites = widgets::LoadSprites(Cb, 3, SpriteRows);
      return Sprites != nullptr;
    case DemoMsgStaticDestroy:
      if (Sprites && Cb) Cb->DeleteSprites(Sprites);
      Sprites = nullptr;
      return 1;
    default:
      // Any other class message carries the services table in a; this table is needed before
      // DemoMsgStaticCreate can load sprites.
      Cb = reinterpret_cast<const CallBackTable*>(a);
      return 1;
  }
}

intptr_t Button::Proc(int32_t message, intptr_t a, intptr_t b) {
  // Place, size and show messages end here. While the button is hidden, every other message is
  // ignored and answered 0, including the notify and kind settings.
  if (Take(message, a, b) || !shown) return 0;
  switch (message) {
    case DemoMsgDraw:
      if (Sprites) Cb->DrawSprite(Sprites, kind, x, y);
      return 0;
    case WM_LBUTTONDOWN:
      if (target >= 0) {
        // The target is looked up by index at each click, so an index with no instance sends
        // nothing.
        if (CDemoInstance* receiver = Cb->GetDemo(target)) Cb->SendDemoMessage(receiver, notify, 0, 0);
      }
      return 0;
    case DemoMsgInserted:
      ownIndex = int32_t(a);
      return 0;
    case DemoMsgSetButtonKind:
      // Other kinds are ignored; the hit area follows the picture.
      if (a != 0 && a != 1) return 0;
      kind = int32_t(a);
      // Resizes itself to 16 × 8 through its own WM_SIZE (low word 16, high word 8). This needs
      // ownIndex from DemoMsgInserted; if no instance is found there, the size stays unchanged.
      if (CDemoInstance* self = Cb->GetDemo(ownIndex)) Cb->SendDemoMessage(self, WM_SIZE, 0, 16 | 8 << 16);
      return 0;
    case DemoMsgSetNotify:
      notify = int32_t(a);
      target = int32_t(b);
      return 0;
  }
  return 0;
}

constexpr DemoMessageProc ButtonProc = TDemoClass<Button>::Proc;

}  // namespace

const DemoInfo ButtonInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "default scrollbar",
    .author = "dorvesta",
    .description = "",
    .width = -1,
    .height = -1,
    .params = {},
    .messageProc = ButtonProc,
    .next = nullptr,
    .reserved = {},
};
