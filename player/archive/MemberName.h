#pragma once
// The checks every archive member name passes before it is listed or
// written. Names are Shift-JIS bytes; '/' and a '\' that is not a trail
// byte both separate folders.
#include <cstdint>
#include <string>

constexpr size_t MaxMemberNameBytes = 255;

// False for an empty name, one longer than 255 bytes, a leading separator,
// a drive prefix ("C:"), a ".." component, a byte below 0x20, 0x7F or '"'
// (which a command line cannot quote).
bool IsSafeMemberName(const std::string& name);
// The name with every separating '\' turned into '/': the file's path
// below the private folder.
std::string MemberPath(const std::string& name);
// The most bytes the member may extract to: the limit of the reader that
// opens what its extension names (texts, logs, playlists and skins
// FileLimit::Text; MIDI, MML, BMS and CYM songs their readers' own), every
// other member is a song or a plug-in (FileLimit::Song). An extraction
// never writes a file its reader refuses.
uint64_t MemberFileLimit(const std::string& name);
