#pragma once
// The four archiver libraries, in-process: "unlha32.dll", "unzip32.dll",
// "unrar32.dll" and "cab32.dll" open when the archive reader given reads
// their kind, and their entries (looked up by the archiver interface's
// names, "UnlhaOpenArchive", "UnZip", ...) are the program's own functions
// over that reader.
//
// The entries are plain functions, called by address as a library's are,
// with no context of their own: a kind's entries read through the set that
// opened that kind's library last among those that hold it open (when that
// one closes it or goes, through the one before); with none open they find
// no archive.
#include <cstdint>
#include <memory>

#include "platform/library/DynamicLibrary.h"

class IArchiveSystem;

// GetVersion's answer: the program's version x 100 (alpha.1: 0.01).
constexpr int32_t ArchiverVersion = 1;

std::unique_ptr<IDynamicLibraries> MakeArchiverLibraries(IArchiveSystem& archives);
