// The body shared by the tracker reader fuzz targets: read a byte buffer,
// convert it, and render a little of the song, so the streams the reader
// writes are walked by the sequencer too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LoaderInfo.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"

// A reader's memory entry: 0 when the song was read. The built-in readers
// take the engine's song, the loader plug-ins' cores its record.
template <typename Song>
using ReaderMemoryFn = int (*)(Song* song, const uint8_t* bytes, size_t size, int flags);

// The song is made on the first call, with services (which outlive it).
template <typename Song>
inline int FuzzReader(ReaderMemoryFn<Song> read, const uint8_t* data, size_t size,
                      const SongServices& services = SongServices::Standalone()) {
  static CSong* song = new CSong(services);  // one song, reused as the player reuses its two
  if (read(song, data, size, LoadFlagAll) == 0) {
    song->SetAmplify(0.6);
    song->playState = 1;
    static std::vector<int32_t> block(2048 * 2);
    for (int i = 0; i < 4 && song->playState == 1; ++i) song->Render(block.data(), 2048);
    static std::vector<int16_t> pcm(2048 * 2);
    ClipMixTo16(pcm.data(), block.data(), 2048 * 2);
  }
  return 0;
}
