#pragma once
// SDL's message boxes and popup menus on X11 show in a child process SDL
// forks without exec, while the calling thread waits for it. As SDL leaves
// it, that child holds every descriptor of the program (the one-player lock
// among them), keeps the program's signal handlers (so SIGTERM does not end
// it) and outlives the program when the program is ended while the box
// shows: the box stays, and so does the lock.
//
// A box shown through RunBox has a child made fit at the fork itself (in
// the child, before SDL's code goes on): it closes the descriptors the
// program keeps to itself (those marked close-on-exec; SDL's pipe to the
// box is not), ends on SIGTERM, SIGINT and SIGHUP as a process does by
// default, leads a process group of its own and is ended when the program
// ends (PR_SET_PDEATHSIG). EndRunningBoxes ends it from another thread.
#include <functional>

// Runs show, a call of SDL's box on this thread, and returns what it
// returns; refused, without calling it, once EndRunningBoxes was called.
int RunBox(const std::function<int()>& show, int refused);

// From any thread (not a signal handler): the child of the box that shows
// now is killed with its group, so that the box's call returns as for a box
// that failed, and no box shows from now on: the program is ending.
void EndRunningBoxes();
