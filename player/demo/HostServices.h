#pragma once
// The player's one host services table (CallBackTable) and the manager its
// entries reach. Each entry forwards to the demo manager, the player's faces,
// the window host, the graphics and fonts or the archivers, adding only the
// tests of its arguments: nothing outside what an entry names is touched.
#include "CallBackTable.h"

class CDemoManager;

// The table every demo class receives at start.
CallBackTable& HostCallBacks();
// The demo manager the entries reach; null: the instance, player and timer
// entries do nothing and answer 0 or null.
void SetHostServicesManager(CDemoManager* manager);
CDemoManager* HostServicesManager();
// tempDir: the temporary folder (settings `paths` key `temp`), with '/'
// added when it lacks one; at most 259 bytes. "/tmp/" until set.
void SetHostTempDirectory(const char* dir);
