#pragma once
// The one way a song file becomes a song ready to play, shared by the
// player's loader thread and tolv-render, so both render the same bytes.
#include <cstdint>
#include <string>
#include <vector>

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

// What the load LoadSongFile made of path went on without, one line
// "PATH: what" each: every sample file the song named that did not load
// ("PATH: sample NAME: why") and the damage its reader passed over. The
// player and the tools put them on standard error; the song plays without.
std::vector<std::string> LoadNotes(const CLoaderList& loaders, const char* path);

// Why a song LoadSongFile loaded cannot make a sound ("PATH: why"), empty
// when it can: a MIDI song without notes or none of whose programs found a
// patch, a song that named sample files of which none loaded. The player
// plays such a song (silence, or what else it has); the tools refuse it.
std::string SilentSongReason(CLoaderList& loaders, const CSong& song, const char* path);

// Binds the named effect library as the song's master effect, or leaves
// the song without one for a null or empty name; the library's load
// result (0 for none).
int32_t BindMasterEffect(CSong* song, const char* name);

// As BindMasterEffect for the effect a user chose (the command
// CmdSetEffect): a name with a directory part is the library's path,
// opened where it lies; a bare name is looked up as BindMasterEffect does.
int32_t BindChosenEffect(CSong* song, const char* name);
