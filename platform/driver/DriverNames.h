#pragma once
// Where driver windows and the shared block live. TOLV_DRIVER_TAG appends
// ".TAG" to both names, so that parallel tests and a real driver never meet.
#include <string>

// "" or "." followed by the tag (bytes outside A-Z a-z 0-9 . _ - become _).
std::string DriverTagSuffix();
// $XDG_RUNTIME_DIR/tolv-drivers, else <temporary folder>/tolv-drivers-<uid>,
// with the tag suffix; no trailing '/'.
std::string DriverSocketFolder();
// The socket of a window class: <folder>/<class>.
std::string DriverSocketPath(const char* windowClass);
// The POSIX shared-memory name of a block: "/" name and the tag suffix.
std::string DriverShmName(const char* blockName);
