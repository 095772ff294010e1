#pragma once
// Writes one archive member to a regular file below a folder through
// libarchive's disk writer with its safe-path checks: no "..", no absolute
// path, no path through a symbolic link; an existing file is replaced.
// Owner, permissions, ACLs, extended attributes and file flags from the
// archive are never applied (the file gets 0600 less the umask).
//
// The disk writer resolves paths against the working directory, so the
// write changes into the folder and back; run it where no other thread
// depends on the working directory (the window thread). Writes are
// serialised among themselves.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Gives the member's next block: 1 with *data, *size and *offset (bytes
// from the member's start) set, 0 at its end, -1 on a read error.
using MemberBlockSource = std::function<int(const void** data, size_t* size, int64_t* offset)>;

// size: the member's stated size, or -1 when unknown (then the data's end
// decides). More than limit bytes, a stated size not met, a read error or a
// refused path fail; a file this call created is then removed.
bool WriteMemberFile(const char* folder, const char* relativePath, int64_t size, uint64_t limit,
                     const MemberBlockSource& source, std::string* error);
