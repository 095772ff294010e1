// tolv: the player. Takes no command line: songs arrive by drops (and
// TOLV_DROP), the rest comes from tolv.ini in the working directory.
#include "WinNumbers.h"
#include "platform/PlatformBackends.h"
#include "platform/signals/StopSignals.h"
#include "platform/window/WindowSystem.h"
#include "player/app/Application.h"
#include "player/archive/TempFolder.h"

int main() {
  std::unique_ptr<IWindowSystem> system = CreateWindowSystem();
  const PlatformBackends backends = DefaultPlatformBackends();
  // SIGTERM, SIGINT or SIGHUP closes the window as Esc does, so the exit
  // sequence runs and the private temporary folder goes with it; a second
  // one, while the program is still ending, removes the folder and ends it
  // at once.
  CStopSignals signals;
  signals.Watch([&system](int, int count) {
    if (count == 1)
      system->PostMessage(WM_CLOSE, 0, 0);
    else
      RemoveTempFolder();
  });
  int32_t status = 0;
  {
    CApplication app(*system, backends);
    status = app.WinMain();
  }
  signals.Stop();
  system.reset();
  // Ended by a signal: the status says so, as the signal itself would.
  if (const int signal = signals.Received()) return 128 + signal;
  return status;
}
