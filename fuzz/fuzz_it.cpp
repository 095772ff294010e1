// The IT reader on a byte buffer: read, convert, and render a little of
// the song, so the streams it writes are walked by the sequencer too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CSong.h"
#include "LoaderInfo.h"
#include "engine/MixerKernel.h"
#include "loading/it/ItReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CSong* song = new CSong();  // one song, reused as the player reuses its two
  if (ReadItMemory(song, data, size, LoadFlagAll) == 0) {
    song->SetAmplify(0.6);
    song->playState = 1;
    static std::vector<int32_t> block(2048 * 2);
    for (int i = 0; i < 4 && song->playState == 1; ++i) song->Render(block.data(), 2048);
    static std::vector<int16_t> pcm(2048 * 2);
    ClipMixTo16(pcm.data(), block.data(), 2048 * 2);
  }
  return 0;
}
