// The body shared by the tracker reader fuzz targets: read a byte buffer,
// convert it, and render a little of the song, so the streams the reader
// writes are walked by the sequencer too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CSong.h"
#include "LoaderInfo.h"
#include "engine/mix/MixerKernel.h"

// A reader's memory entry: 0 when the song was read.
using ReaderMemoryFn = int (*)(CSong* song, const uint8_t* bytes, size_t size, int flags);

inline int FuzzReader(ReaderMemoryFn read, const uint8_t* data, size_t size) {
  static CSong* song = new CSong();  // one song, reused as the player reuses its two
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
