#include "player/app/PlayerProgram.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "WinNumbers.h"
#include "base/ReplaceFile.h"
#include "platform/PlatformChoice.h"
#include "platform/signals/StopSignals.h"
#include "player/app/Application.h"
#include "player/archive/TempFolder.h"

int RunPlayerProgram(const WindowSystemFn& makeSystem, const BackendsFn& makeBackends,
                     const ProgramStepFn& step) {
  auto reached = [&step](const char* what) {
    if (step) step(what);
  };
  // SIGTERM, SIGINT or SIGHUP closes the window as Esc does, so the exit
  // sequence runs and the private temporary folder goes with it (a box
  // that shows goes first: the window thread waits on it); a second one,
  // while the program is still ending, removes what the exit sequence
  // would have (the folder, the sound file still being written) and ends
  // it at once. Watched before SDL starts, which would otherwise take
  // SIGINT and SIGTERM as a quit of its own.
  std::atomic<IWindowSystem*> windows{nullptr};
  CStopSignals signals;
  signals.Watch([&windows](int, int count) {
    IWindowSystem* system = windows.load();
    if (system) system->EndBoxes();
    if (count == 1) {
      if (system) system->PostMessage(WM_CLOSE, 0, 0);
    } else {
      RemoveTempFolder();
      RemoveTemporaryFiles();
    }
  });
  if (const std::string why = UnknownPlatform(); !why.empty()) {
    fprintf(stderr, "tolv: %s\n", why.c_str());
    signals.Finish();
    if (const int signal = signals.Received()) return 128 + signal;
    return StartUpFailedStatus;
  }
  std::unique_ptr<IWindowSystem> system = makeSystem();
  windows.store(system.get());
  reached("window system made");
  int32_t status = 0;
  // A signal that came before the window system could take a close is
  // the end of the run.
  if (!signals.Received()) {
    CApplication app(*system, makeBackends());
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
