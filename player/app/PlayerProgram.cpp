#include "player/app/PlayerProgram.h"

#include "WinNumbers.h"
#include "platform/signals/StopSignals.h"
#include "player/app/Application.h"
#include "player/archive/TempFolder.h"

int RunPlayerProgram(std::unique_ptr<IWindowSystem> system, const PlatformBackends& backends,
                     const ProgramStepFn& step) {
  auto reached = [&step](const char* what) {
    if (step) step(what);
  };
  // SIGTERM, SIGINT or SIGHUP closes the window as Esc does, so the exit
  // sequence runs and the private temporary folder goes with it; a second
  // one, while the program is still ending, removes the folder and ends it
  // at once.
  CStopSignals signals;
  IWindowSystem* windows = system.get();
  signals.Watch([windows](int, int count) {
    if (count == 1)
      windows->PostMessage(WM_CLOSE, 0, 0);
    else
      RemoveTempFolder();
  });
  int32_t status = 0;
  {
    CApplication app(*system, backends);
    app.SetStepHook(step);
    status = app.WinMain();
  }
  reached("application gone");
  // What a signal must not leave behind goes while the watch still turns
  // a signal into a call; from then on a signal only ends the process,
  // with its own status: the default action never comes back.
  RemoveTempFolder();
  reached("folder gone");
  signals.Finish();
  reached("watch ended");
  system.reset();
  reached("window system gone");
  // Ended by a signal: the status says so, as the signal itself would.
  if (const int signal = signals.Received()) return 128 + signal;
  return status;
}
