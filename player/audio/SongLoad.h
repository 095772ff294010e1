#pragma once
// The one way a song file becomes a song ready to play, shared by the
// player's loader thread and tolv-render, so both render the same bytes.
#include <cstdint>
#include <string>

class CLoaderList;
class CSong;

// Chooses the mixing kernel for the wavemix setting (0 plain, 1
// interpolating) program-wide. Call it before songs are made; each song's
// Create hands the mode to its mixer again.
void SelectMixMode(int32_t wavemix);

// amplifySet := 0; the registry loads path into song (a null path loads
// nothing); when the loader set no amplification, the load amplification
// by the song's voices and the mixingamp of its services; playState := 1.
// 1 loaded, 0 when no loader took the file (the song keeps what the failed
// load left).
int32_t LoadSongFile(CLoaderList& loaders, CSong* song, const char* path, int32_t formatId);

// Why a song LoadSongFile loaded cannot make a sound ("PATH: why"), empty
// when it can: a MIDI song none of whose programs found a patch. The player
// plays such a song (silence); the tools refuse it.
std::string SilentSongReason(CLoaderList& loaders, const CSong& song, const char* path);

// Binds the named effect library as the song's master effect, or leaves
// the song without one for a null or empty name; the library's load
// result (0 for none).
int32_t BindMasterEffect(CSong* song, const char* name);

// As BindMasterEffect for the effect a user chose (the command
// CmdSetEffect): a name with a directory part is the library's path,
// opened where it lies; a bare name is looked up as BindMasterEffect does.
int32_t BindChosenEffect(CSong* song, const char* name);
