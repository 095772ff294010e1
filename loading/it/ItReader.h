#pragma once
// The built-in IT reader, registered by the module name "loadit".
#include <cstddef>
#include <cstdint>

class CSong;
struct BuiltinReader;

// Reader entry: 0 loaded, 1 failed.
int32_t ReadItFile(CSong* song, const char* path, int32_t flags);
// The same from memory (tests and the fuzz target).
int32_t ReadItMemory(CSong* song, const uint8_t* bytes, size_t size, int32_t flags);
// The record the registry installs for "loadit", with its header probe.
extern const BuiltinReader ItBuiltinReader;

// Frames a compressed sample may decode to from `available` bytes: a
// stream needs at least one bit per frame, plus one block of slack.
size_t ItCompressedFrameLimit(size_t available);
