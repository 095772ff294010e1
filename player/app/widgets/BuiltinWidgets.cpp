/*
 * Registers the four built-in classes in their demo-manager slots and keeps the start directory in
 * a file-level string for later lookups of "tolv.bmp". RegisterBuiltinWidgets must run before any
 * class loads its sprites, because LoadSprites finds the sheet through SheetPath, which reads that
 * string. Box holds the position, size and shown flag that the scrollbar and the button both take
 * from the same three messages.
 */
#include "player/app/widgets/BuiltinWidgets.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "CallBackTable.h"
#include "WinNumbers.h"
#include "player/demo/DemoManager.h"
#include "player/graphics/SpriteSheets.h"

namespace {
// Read by SheetPath; it stays empty until RegisterBuiltinWidgets sets it.
std::string StartDirectory;
}  // namespace

void RegisterBuiltinWidgets(CDemoManager& manager, const std::string& startDirectory) {
  StartDirectory = startDirectory;
  manager.RegisterBuiltin(TitlePanelSlot, &TitlePanelInfo);
  manager.RegisterBuiltin(TitleStripSlot, &TitleStripInfo);
  manager.RegisterBuiltin(ScrollBarSlot, &ScrollBarInfo);
  manager.RegisterBuiltin(ButtonSlot, &ButtonInfo);
}

namespace widgets {

std::string SheetPath() {
  if (::access("tolv.bmp", R_OK) == 0 || StartDirectory.empty()) return "tolv.bmp";
  return StartDirectory + "/tolv.bmp";
}

bool Box::Take(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      // Both coordinates are packed into b, with x in the low word and y in the high word.
      x = SignedLowWord(b), y = SignedHighWord(b);
      return true;
    case WM_SIZE:
      // Each side is raised to at least 8. Example: a low word of 4 gives width 8.
      width = std::max(SignedLowWord(b), 8);
      height = std::max(SignedHighWord(b), 8);
      return true;
    case DemoMsgShow:
      shown = a != 0;
      return true;
    default:
      return false;
  }
}

SpriteArray* LoadSprites(const CallBackTable* cb, int32_t count, const int32_t* rows) {
  // Null when there is no services table, the table has no LoadSpriteSheet entry, or the sheet
  // fails to load.
  if (!cb || !cb->LoadSpriteSheet || !cb->LoadSpriteSheet(SheetPath().c_str(), 16)) return nullptr;
  SpriteArray* sprites = cb->NewSprites(count);
  if (!sprites) return nullptr;
  // The table is built from a copy: it names the shared sheet in the rows
  // it is given.
  std::vector<int32_t> table;
  for (const int32_t* row = rows;; row += SpriteTableRowWords) {
    table.insert(table.end(), row, row + SpriteTableRowWords);
    // The end row (word 0 negative) is copied too, before the loop stops, so the table keeps its
    // terminator.
    if (row[0] < 0) break;
  }
  cb->BuildSpriteTable(sprites, table.data());
  return sprites;
}

}  // namespace widgets
