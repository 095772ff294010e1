#pragma once
// The built-in XM reader, registered by the module name "loadxm".
#include <cstddef>
#include <cstdint>

class CSong;
struct BuiltinReader;

// Reader entry: 0 loaded, 1 failed.
int32_t ReadXmFile(CSong* song, const char* path, int32_t flags);
// The same from memory (tests and the fuzz target).
int32_t ReadXmMemory(CSong* song, const uint8_t* bytes, size_t size, int32_t flags);
// The record the registry installs for "loadxm", with its header probe.
extern const BuiltinReader XmBuiltinReader;
