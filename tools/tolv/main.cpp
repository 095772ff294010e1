// tolv: the player. Takes no command line: songs arrive by drops (and
// TOLV_DROP), the rest comes from tolv.ini in the working directory.
#include "platform/window/WindowSystem.h"
#include "player/app/Application.h"

int main() {
  std::unique_ptr<IWindowSystem> system = CreateWindowSystem();
  int32_t status = 0;
  {
    CApplication app(*system);
    status = app.WinMain();
  }
  system.reset();
  return status;
}
