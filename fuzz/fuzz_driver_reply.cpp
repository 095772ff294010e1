// The MDX driver's reply parser on a byte buffer (the bytes from the
// block's command word on), each fitting reply mirrored into a song set up
// as the MDX loader sets it up.
#include <cstddef>
#include <cstdint>

#include "engine/song/Song.h"
#include "plugins/loaders/opmbridge/DriverMirror.h"
#include "plugins/loaders/opmbridge/DriverReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CSong* song = [] {
    auto* s = new CSong;
    SetupOpmDevice(s->liveDevice);
    return s;
  }();
  static DriverStatusTable table;
  static MirrorMemory memory;
  if (ParseDriverReply(data, size, table)) MirrorDriverState(song->liveDevice, table, memory);
  return 0;
}
