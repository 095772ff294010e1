// The file selector's header probe over arbitrary bytes: the first 128
// bytes of any file in a listed directory. The first input byte picks the
// entry's kind and format.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plugins/demos/browsel/FileProbe.h"
#include "plugins/demos/browsel/FileSelector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const uint32_t Kinds[] = {0,        ItemEffect, ItemDemo,     ItemSynth,
                                   ItemSkin, ItemText,   ItemPlaylist, ItemZip};
  FileItem item;
  item.name = "x.bin";
  item.title = item.name;
  item.flags = Kinds[data[0] % 8];
  item.formatId = (data[0] & 0x80) ? 0x101 : 0;
  uint8_t header[ProbeHeaderBytes + 1] = {};
  std::memcpy(header, data + 1, std::min(size - 1, size_t(ProbeHeaderBytes)));
  ProbeHeader(item, header, "/x.bin", nullptr);
  int32_t colour = 0;
  InformationText(item, colour);
  // Member names come from archives as they stand.
  char field[513] = {};
  std::memcpy(field, data + 1, std::min(size - 1, sizeof field));
  IsSafeMemberName(field, sizeof field);
  DisplayText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
