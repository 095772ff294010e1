#pragma once
// The built-in MOD reader, reached through the module name "loadmod".
// It has no header probe: MOD files are found by their extension.
#include <cstddef>
#include <cstdint>

class CSong;
struct BuiltinReader;
struct ModFile;

// The record the registry installs for "loadmod".
extern const BuiltinReader ModBuiltinReader;

// Reader entry: 0 loaded, 1 failed.
int ModReader(CSong* song, const char* path, int flags);
// The same on a memory block (fuzzing, tests).
int ModReaderMemory(CSong* song, const uint8_t* bytes, size_t size, int flags);
// The load steps on a module already read.
int ModLoadSong(CSong* song, const ModFile& mod, int flags);
