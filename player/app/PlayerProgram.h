#pragma once
// The player program's run as its main runs it: SIGTERM, SIGINT and SIGHUP
// are watched from the first moment to the last, the application runs, and
// the process ends so that a signal at any moment, the exit sequence and
// the end of the process included, leaves nothing behind and ends it with
// status 128 + the signal's number.
#include <functional>
#include <memory>

#include "platform/PlatformBackends.h"
#include "platform/window/WindowSystem.h"

// Called at each step of the run (the application's start-up and exit
// steps, then "application gone", "folder gone", "watch ended" and
// "window system gone"); tests send their signal there.
using ProgramStepFn = std::function<void(const char* step)>;

// The whole run over system and backends; the exit status.
int RunPlayerProgram(std::unique_ptr<IWindowSystem> system, const PlatformBackends& backends,
                     const ProgramStepFn& step = {});
