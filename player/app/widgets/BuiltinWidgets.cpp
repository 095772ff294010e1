#include "player/app/widgets/BuiltinWidgets.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "CallBackTable.h"
#include "player/demo/DemoManager.h"

namespace {
CDemoManager* Manager = nullptr;
std::string StartDirectory;
}  // namespace

void RegisterBuiltinWidgets(CDemoManager& manager, const std::string& startDirectory) {
  Manager = &manager;
  StartDirectory = startDirectory;
  manager.RegisterBuiltin(TitlePanelSlot, &TitlePanelInfo);
  manager.RegisterBuiltin(TitleStripSlot, &TitleStripInfo);
  manager.RegisterBuiltin(ScrollBarSlot, &ScrollBarInfo);
  manager.RegisterBuiltin(ButtonSlot, &ButtonInfo);
}

void ForgetBuiltinWidgets() { Manager = nullptr; }

namespace widgets {

IWindowHost* Window() { return Manager ? Manager->Window() : nullptr; }
IPlayerHost* Player() { return Manager ? Manager->Player() : nullptr; }

std::string SheetPath() {
  if (::access("tolv.bmp", R_OK) == 0 || StartDirectory.empty()) return "tolv.bmp";
  return StartDirectory + "/tolv.bmp";
}

intptr_t CopyName(intptr_t buffer, intptr_t size, const char* name) {
  if (!buffer || size <= 0) return 1;
  const size_t n = std::min(std::strlen(name) + 1, size_t(size));
  std::memcpy(reinterpret_cast<char*>(buffer), name, n);
  return 1;
}

SpriteArray* LoadSprites(const CallBackTable* cb, int32_t count, int32_t* rows) {
  if (!cb || !cb->LoadSpriteSheet || !cb->LoadSpriteSheet(SheetPath().c_str(), 16)) return nullptr;
  SpriteArray* sprites = cb->NewSprites(count);
  if (!sprites) return nullptr;
  cb->BuildSpriteTable(sprites, rows);
  return sprites;
}

}  // namespace widgets
