#pragma once
// The four demo classes the player carries: the title panel (slot 0), the
// title strip (slot 1), the scrollbar (slot 3) and the arrow button
// (slot 4). They speak the demo protocol like any library's class; what
// the services table lacks (the cursor, moving the window, the loader's
// state) they take from the demo manager's window and the player's view.
#include <cstdint>
#include <string>

#include "DemoInfo.h"

class CDemoManager;
struct CallBackTable;
struct SpriteArray;

extern const DemoInfo TitlePanelInfo;
extern const DemoInfo TitleStripInfo;
extern const DemoInfo ScrollBarInfo;
extern const DemoInfo ButtonInfo;

constexpr int32_t TitlePanelSlot = 0, TitleStripSlot = 1, ScrollBarSlot = 3, ButtonSlot = 4;

// Registers the four in their slots for every skin. startDirectory: where
// "tolv.bmp" is looked for when the working directory has none.
void RegisterBuiltinWidgets(CDemoManager& manager, const std::string& startDirectory);

namespace widgets {
// What the classes share (the window and the player's view of the manager
// that runs them are HostServicesWindow and HostServicesView).
// "tolv.bmp" in the working directory, else in the start directory.
std::string SheetPath();
// Loads the sheet and fills count sprites from rows (11 words a row,
// ended by a row with word 0 negative); null when either fails.
SpriteArray* LoadSprites(const CallBackTable* cb, int32_t count, const int32_t* rows);
// The place, size (at least 8 × 8) and shown flag of the scrollbar and
// the button, which answer WM_MOVE, WM_SIZE and DemoMsgShow alike.
struct Box {
  int32_t x = 0, y = 0, width = 8, height = 8;
  bool shown = true;
  // True when message was one of the three (their answer is 0).
  bool Take(int32_t message, intptr_t a, intptr_t b);
};
}  // namespace widgets
