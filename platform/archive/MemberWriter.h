#pragma once
// Writes one archive member to a regular file below a folder: no "..", no
// absolute path, no path through a symbolic link (a link or a file where a
// folder of the path belongs is removed and the folder made, never
// followed); only a regular file under the member's name is replaced,
// anything else there (a folder, a link, a device, a FIFO) is left as it is
// and the write fails. The bytes go to a temporary file beside it that takes
// the name only once it is whole. Owner, permissions, ACLs, extended
// attributes and file flags from the archive are never applied (the file
// gets 0600 less the umask).
//
// Every name is resolved from the folder's own descriptor: the working
// directory, which the render and loader threads resolve their relative
// paths against, is never changed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Gives the member's next block: 1 with *data, *size and *offset (bytes
// from the member's start) set, 0 at its end, -1 on a read error.
using MemberBlockSource = std::function<int(const void** data, size_t* size, int64_t* offset)>;

// size: the member's stated size, or -1 when unknown (then the data's end
// decides). More than limit bytes, a stated size not met, a read error or a
// refused path fail; nothing of the write is left then, and a file that was
// under the name stays as it was.
bool WriteMemberFile(const char* folder, const char* relativePath, int64_t size, uint64_t limit,
                     const MemberBlockSource& source, std::string* error);
