#pragma once
// Starting driver programs and reaping them. A driver is started without a
// shell and without a search of PATH: the program is the path given, the
// arguments reach it as given. It gets /dev/null as standard input, no
// other descriptor of the caller's beyond the standard three, default
// signal handling and a session of its own, so that it plays on after the
// player exits, as a driver started from the desktop does.
#include <sys/types.h>

#include <string>
#include <vector>

// Starts program with argv (argv[0] included) without waiting for it. The
// child's process id, or -1 when it cannot be started (missing, not a
// regular executable file).
pid_t StartDriverProgram(const std::string& program, const std::vector<std::string>& argv);

// False once the driver started here as pid has ended (it is reaped then).
bool DriverProgramRunning(pid_t pid);

// Reaps the drivers started here that have ended (waitpid, WNOHANG);
// never touches other children of the process. Returns how many still run.
int ReapDriverPrograms();
