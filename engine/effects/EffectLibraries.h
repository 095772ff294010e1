#pragma once
// Where effect libraries are found: by a bare file name with the ".efctplug"
// extension, in the working directory and then in the program's plug-in
// directory, never by a path (names come from songs and commands).
#include <string>

// True for a bare name ending in ".efctplug" (any case) whose length fits a
// cached base name.
bool IsEffectLibraryName(const char* name);

// The path of an existing library of that name, false when the name is
// refused or no such file exists in either directory.
bool ResolveEffectLibrary(const char* name, std::string& path);
