// tolv: the player. Takes no command line: songs arrive by drops (and
// TOLV_DROP), the rest comes from tolv.ini in the working directory.
#include "platform/PlatformBackends.h"
#include "platform/window/WindowSystem.h"
#include "player/app/PlayerProgram.h"

int main() { return RunPlayerProgram(CreateWindowSystem, DefaultPlatformBackends); }
