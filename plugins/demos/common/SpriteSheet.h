#pragma once
// The class start and end of a demo class whose sprites come from one
// sheet bitmap:
//
//   Sprites = StartSpriteSheet(Host, "statusline.bmp", 16, 48, &SpriteRows[0][0], &Table[0][0], words);
//   ...
//   EndSpriteSheet(Host, Sprites);  // also after a refused start
#include <cstddef>
#include <cstdint>

#include "CallBackTable.h"
#include "ClassStarts.h"
#include "DemoInfo.h"

// Loads the sheet with that palette offset, makes an array of count sprites
// and builds them from a fresh copy of the rows into table (words int32
// values; the host writes into the table it is given). Null, keeping
// nothing, when the host lacks an entry or a step fails.
SpriteArray* StartSpriteSheet(CallBackTable* host, const char* sheet, int32_t paletteOffset, int32_t count,
                              const int32_t* rows, int32_t* table, size_t words);
// Deletes the array a start made (nothing without one) and forgets it.
void EndSpriteSheet(CallBackTable* host, SpriteArray*& sprites);

// The class messages of a class whose state is that one array: start()
// answers the start (it counts itself in starts), the end of the last
// start deletes the array (a refused class gets its end too: only a
// start's sprites go), the services table is kept in host. 0 to the end
// and the table.
template <typename Start>
intptr_t SpriteSheetClassMessage(int32_t message, intptr_t a, Start start, ClassStarts& starts,
                                 CallBackTable*& host, SpriteArray*& sprites) {
  if (message == DemoMsgStaticCreate) return start();
  if (message == DemoMsgStaticDestroy)
    starts.End([&] { EndSpriteSheet(host, sprites); });
  else
    host = reinterpret_cast<CallBackTable*>(a);
  return 0;
}
