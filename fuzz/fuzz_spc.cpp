// Loads fuzzed SPC files into the apudeck machine driving a real song's live
// device and renders a few frames. Inputs that are not SPC images (shorter
// than the format, or without the signature) are first offered as they are
// (refused), then padded with zeros and given the signature, so that every
// input still reaches the machine.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "plugins/apudeck/SpcMachine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto machine = std::make_unique<apudeck::SpcMachine>();
  static auto song = std::make_unique<CSong>();
  static std::vector<int32_t> mix(882 * 2);
  machine->Attach(song->liveDevice);
  std::vector<uint8_t> bytes(data, data + size);
  if (!apudeck::IsSpcImage(bytes.data(), bytes.size())) {
    if (machine->LoadBytes(bytes.data(), bytes.size(), LoadFlagAll) == 0) __builtin_trap();
    if (bytes.size() < apudeck::kSpcFileSize) bytes.resize(apudeck::kSpcFileSize, 0);
    std::memcpy(bytes.data(), apudeck::kSpcSignature, apudeck::kSpcSignatureBytes);
  }
  if (machine->LoadBytes(bytes.data(), bytes.size(), LoadFlagAll) != 0) return 0;
  for (int frame = 0; frame < 4; ++frame) {
    machine->Render(frame == 2 ? 300 : 882);
    song->Render(mix.data(), 882);
  }
  machine->Start();
  machine->Render(882);
  song->Render(mix.data(), 882);
  return 0;
}
