#pragma once
// Driver "windows": a driver program's main window is a Unix stream socket
// named after the window class in the driver folder (DriverNames.h). The
// folder must be a real directory of this user with no group or other
// access; anything else means no window.
#include <string>

// Lines between a client and a driver window are at most this long, the
// line feed included.
constexpr size_t DriverLineBytes = 64;

// True when the folder at path is a directory (not a symbolic link) owned
// by this user with no group or other permission bits.
bool IsPrivateDriverFolder(const std::string& path);

// True when a window of the class exists: its socket takes a connection at
// once and the peer is this user. A stale socket (no one listening) is no
// window.
bool FindDriverWindow(const char* windowClass);

// Sends the window "close" and waits up to timeoutMs for its "ok"; true
// when it came. False also when there is no such window.
bool CloseDriverWindow(const char* windowClass, int timeoutMs = 1000);
