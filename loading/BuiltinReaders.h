#pragma once
// The five built-in readers, reached through the module names "loadmod",
// "loads3m", "loadxm", "loadit" and "loadmid" of the settings' extensions
// lines. Each reader binds its entry here; an unbound reader refuses every
// load. The header probes of S3M, XM, IT and MID are built in; a reader may
// bind its own probe in their place.
#include <cstdint>

#include "LoaderInfo.h"

class CSong;

// Reader entry: (song, path, flags) -> 0 loaded, 1 failed.
using ReaderEntry = int32_t (*)(CSong* song, const char* path, int32_t flags);
// Probe: (header of 128 bytes plus a zero, record) -> non-zero taken.
using ReaderProbe = int32_t (*)(const uint8_t* header, LoaderFileInfo* info);

// Binds a reader to its module name; 1 bound, 0 for an unknown name.
// A null probe keeps the built-in probe.
int32_t BindBuiltinReader(const char* moduleName, ReaderEntry entry, ReaderProbe probe = nullptr);
// Binds a whole loader record of a reader's own (its procedure answers the
// messages itself); null returns to the built-in record. 1 bound, 0 unknown.
int32_t BindBuiltinLoader(const char* moduleName, const LoaderInfo* info);
// The built-in LoaderInfo for a module name (case-sensitive), or null.
const LoaderInfo* GetBuiltinLoaderInfo(const char* moduleName);
