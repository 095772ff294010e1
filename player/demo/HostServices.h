#pragma once
// The player's one host services table (CallBackTable) and the manager its
// entries reach. Each entry forwards to the demo manager, the player's faces,
// the window host, the graphics and fonts or the archivers, adding only the
// tests of its arguments: nothing outside what an entry names is touched.
#include "CallBackTable.h"

class CDemoManager;
class IPlayerView;
class IWindowHost;

// The table every demo class receives at start.
CallBackTable& HostCallBacks();

// The entries take no context (plug-ins call them by slot), so a call
// reaches the manager whose plug-in code runs on this thread: each of the
// manager's dispatches opens a scope around the code it calls, and the
// innermost scope counts. Outside every scope the instance, player, timer
// and archive entries do nothing and answer 0 or null.
class CHostServicesScope {
 public:
  explicit CHostServicesScope(CDemoManager& manager);
  ~CHostServicesScope();
  CHostServicesScope(const CHostServicesScope&) = delete;
  CHostServicesScope& operator=(const CHostServicesScope&) = delete;

 private:
  friend CDemoManager* HostServicesManager();
  CDemoManager& manager_;
  CHostServicesScope* outer_;
};
// The manager of the innermost scope on this thread, null outside all.
CDemoManager* HostServicesManager();
// That manager's window host, null outside all scopes, and its player's
// view, no player's outside all scopes.
IWindowHost* HostServicesWindow();
IPlayerView& HostServicesView();
// tempDir: the temporary folder (settings `paths` key `temp`), with '/'
// added when it lacks one; at most 259 bytes. "/tmp/" until set.
void SetHostTempDirectory(const char* dir);
