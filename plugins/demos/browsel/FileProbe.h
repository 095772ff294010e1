#pragma once
// The background probe of one list entry: its companion document, and from
// the first 128 bytes of the file its archive kind, plug-in title, skin or
// text title, or what the loaders say (format, title, channels).
#include <cstdint>
#include <string>

#include "DirectoryNames.h"
#include "FileItem.h"

class CSoundDevice;

constexpr int32_t ProbeHeaderBytes = 128;

// The first 128 bytes of a regular file (opened without blocking; the rest
// zero when shorter) and a zero byte after them. False when it cannot be
// read or is no regular file.
bool ReadProbeHeader(const char* path, uint8_t (&header)[ProbeHeaderBytes + 1]);

// Probes a file entry of directory (ending in '/'). device: the live device
// whose loaders are asked, or null. 1 when something was found or nothing
// more can be, 0 when the file cannot be read or no rule knows it.
int32_t ProbeItem(FileItem& item, const std::string& directory, CSoundDevice* device, DirectoryNames& names);

// The header rules alone (the file's path is handed to the loaders; a path
// too long for their record skips them).
int32_t ProbeHeader(FileItem& item, const uint8_t (&header)[ProbeHeaderBytes + 1], const std::string& path,
                    CSoundDevice* device);

// The companion document of an entry named name in directory: its name
// without the extension and ".doc", ".txt", ".readme", ".読" (Shift-JIS,
// then UTF-8) or ".hed"; "" when none.
std::string FindDocument(const std::string& directory, const std::string& name, DirectoryNames& names);
