#pragma once
// The built-in S3M reader, registered by the module name "loads3m".
#include <cstddef>
#include <cstdint>

class CSong;
struct BuiltinReader;

// Reader entry: 0 loaded, 1 failed.
int32_t ReadS3mFile(CSong* song, const char* path, int32_t flags);
// The same from memory (tests and the fuzz target).
int32_t ReadS3mMemory(CSong* song, const uint8_t* bytes, size_t size, int32_t flags);
// The record the registry installs for "loads3m", with its header probe.
extern const BuiltinReader S3mBuiltinReader;
