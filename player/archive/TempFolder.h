#pragma once
// The program's private temporary folder: archive members are extracted
// into it, plug-ins find it as CallBackTable::tempDir, and it goes with
// its contents when the program exits.
#include <cstddef>

// Longest folder path (with its '/') the program accepts, so that a folder
// and a 255-byte member name fit the 1024-byte path buffers.
constexpr size_t MaxTempFolderBytes = 512;

// Makes <parent>/tolv-XXXXXX/ (mode 0700, a new name each time); when
// parent is null, empty or unusable, in $TMPDIR, else in P_tmpdir. It
// becomes the program-wide temporary directory, replacing (and removing)
// one made before, and is removed at exit. Returns it, ending in '/', or
// null when no folder could be made (the previous one then stays).
const char* CreateTempFolder(const char* parent);
// The program-wide temporary directory, ending in '/'; "" while there is
// none. The buffer stays at one address for the whole run.
const char* TempFolder();
// Removes the folder with its contents now; TempFolder() becomes "".
void RemoveTempFolder();
// Deletes path when it names a regular file inside the temporary folder
// (an extracted member); 1 when deleted, else 0.
int RemoveExtractedFile(const char* path);
