#pragma once
// The player program's run as its main runs it: SIGTERM, SIGINT and SIGHUP
// are watched from the first moment to the last (before the window system
// and the backends are made), the application runs, and the process ends
// so that a signal at any moment, the exit sequence and the end of the
// process included, leaves nothing behind and ends it with status 128 +
// the signal's number.
#include <functional>
#include <memory>

#include "platform/PlatformBackends.h"
#include "platform/window/WindowSystem.h"

// Called at each step of the run ("window system made", the application's
// start-up and exit steps, then "application gone", "folder gone", "watch
// ended" and "window system gone"); tests send their signal there.
using ProgramStepFn = std::function<void(const char* step)>;
using WindowSystemFn = std::function<std::unique_ptr<IWindowSystem>()>;
using BackendsFn = std::function<PlatformBackends()>;

// The whole run over the window system and backends the two calls make
// (CreateWindowSystem and DefaultPlatformBackends in the program); the exit
// status. A TOLV_PLATFORM that names no backend ends it first, with one
// line on standard error and the status of a start that failed.
int RunPlayerProgram(const WindowSystemFn& makeSystem, const BackendsFn& makeBackends,
                     const ProgramStepFn& step = {});
