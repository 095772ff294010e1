#pragma once
// Where effect libraries are found. A name that comes from a song, a
// setting or a tool's command line is a bare file name with the
// ".efctplug" extension, looked up in the working directory and then in
// the program's plug-in directory, never a path. A library the user chose
// (the file selector's choice) is opened where it lies.
#include <string>

// True for a bare name ending in ".efctplug" (any case) whose length fits a
// cached base name.
bool IsEffectLibraryName(const char* name);

// The path of an existing library of that name, false when the name is
// refused or no such file exists in either directory.
bool ResolveEffectLibrary(const char* name, std::string& path);

// True for a path the user chose that may be opened as a library: a
// regular file (never a device or a pipe, which would block the open).
bool IsChosenEffectFile(const char* path);
