// The arrow button: a click sends its notify message to another instance.
#include <algorithm>

#include "CallBackTable.h"
#include "WinNumbers.h"
#include "player/app/widgets/BuiltinWidgets.h"

namespace {

struct Button {
  int32_t x = 0, y = 0, width = 8, height = 8;
  bool shown = true;
  int32_t ownIndex = -1;
  int32_t notify = -1, target = -1;
  int32_t kind = 0;
};

const CallBackTable* Cb = nullptr;
SpriteArray* Sprites = nullptr;

int32_t SpriteRows[] = {
    0,  0, 64, 56, 16, 8, 0, 0, 0, 0, 0,  //
    1,  0, 80, 56, 16, 8, 0, 0, 0, 0, 0,  //
    -1, 0, 0,  0,  0,  0, 0, 0, 0, 0, 0,
};

intptr_t ButtonProc(void* instance, int32_t message, intptr_t a, intptr_t b) {
  Button* button = static_cast<Button*>(instance);
  switch (message) {
    case DemoMsgStaticCreate:
      Sprites = widgets::LoadSprites(Cb, 3, SpriteRows);
      return Sprites != nullptr;
    case DemoMsgStaticDestroy:
      if (Sprites && Cb) Cb->DeleteSprites(Sprites);
      Sprites = nullptr;
      return 1;
    case DemoMsgSetCallBack:
      Cb = reinterpret_cast<const CallBackTable*>(a);
      return 1;
    case DemoMsgGetName:
      return widgets::CopyName(a, b, "BUTTON");
    case DemoMsgCreate:
      return reinterpret_cast<intptr_t>(new Button);
    case DemoMsgDestroy:
      delete button;
      return 1;
  }
  if (!button) return 0;
  switch (message) {
    case WM_MOVE:
      button->x = widgets::LowWord(b), button->y = widgets::HighWord(b);
      return 0;
    case WM_SIZE:
      button->width = std::max(widgets::LowWord(b), 8);
      button->height = std::max(widgets::HighWord(b), 8);
      return 0;
    case DemoMsgShow:
      button->shown = a != 0;
      return 0;
  }
  if (!button->shown) return 0;
  switch (message) {
    case DemoMsgDraw:
      if (Sprites) Cb->DrawSprite(Sprites, button->kind, button->x, button->y);
      return 0;
    case WM_LBUTTONDOWN:
      if (button->target >= 0) {
        if (CDemoInstance* target = Cb->GetDemo(button->target))
          Cb->SendDemoMessage(target, button->notify, 0, 0);
      }
      return 0;
    case DemoMsgInserted:
      button->ownIndex = int32_t(a);
      return 0;
    case DemoMsgSetButtonKind:
      // Other kinds are ignored; the hit area follows the picture.
      if (a != 0 && a != 1) return 0;
      button->kind = int32_t(a);
      if (CDemoInstance* self = Cb->GetDemo(button->ownIndex))
        Cb->SendDemoMessage(self, WM_SIZE, 0, 16 | 8 << 16);
      return 0;
    case DemoMsgSetNotify:
      button->notify = int32_t(a);
      button->target = int32_t(b);
      return 0;
  }
  return 0;
}

}  // namespace

const DemoInfo ButtonInfo = {DemoInfoSize, {},      0, 0, "default scrollbar", "dorvesta", "", -1, -1, {},
                             ButtonProc,   nullptr, {}};
