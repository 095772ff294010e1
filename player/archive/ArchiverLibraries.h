#pragma once
// The four archiver libraries, in-process: "unlha32.dll", "unzip32.dll",
// "unrar32.dll" and "cab32.dll" open when the archive reader reads their
// kind, and their entries (looked up by the archiver interface's names,
// "UnlhaOpenArchive", "UnZip", ...) are the program's own functions over
// the archive reader.
#include <cstdint>

#include "platform/library/DynamicLibrary.h"

// GetVersion's answer: the program's version x 100 (alpha.1: 0.01).
constexpr int32_t ArchiverVersion = 1;

IDynamicLibraries& ArchiverLibraries();
