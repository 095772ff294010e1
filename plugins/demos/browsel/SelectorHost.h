#pragma once
// What the selector library keeps class-wide: the host services table and
// the player's command queue (from DemoMsgSetCallBack), and the small host
// calls every part of the selector uses, each safe without a table or entry.
#include <cstdint>

#include "CallBackTable.h"
#include "WinNumbers.h"

class CCommandQueue;
class CSoundDevice;

namespace selector {

extern CallBackTable* Host;
extern CCommandQueue* Queue;

// The instance at a list index, or null.
CDemoInstance* Instance(int32_t index);
// SendDemoMessage to the instance at a list index (nothing for -1).
intptr_t SendTo(int32_t index, int32_t message, intptr_t a, intptr_t b);
// The scrollbar at index gets range 0 ... maximum, page and position.
void UpdateScrollBar(int32_t index, int32_t maximum, int32_t page, int32_t position);
void SetScrollPos(int32_t index, int32_t position);
// The current song's live device, or null.
CSoundDevice* LiveDevice();
// Shows text on the status line when there is one.
void ShowStatusMessage(const char* text);
bool CtrlDown();
// The header strips of the class, null before the class start.
SpriteArray* HeaderSprites();

}  // namespace selector
