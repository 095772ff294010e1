// Archive listing from memory with each binding's formats, and the
// console line reader, over arbitrary bytes: archives and the archivers'
// output come from outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/archive/ArchiveReader.h"
#include "player/archive/ArchiveListing.h"
#include "player/archive/ArchiverCommand.h"
#include "player/archive/ConsoleLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int32_t kind = 1; kind <= 4; ++kind) {
    auto reader = LibarchiveSystem().OpenMemory(data, size, FindArchiverKind(kind)->formats);
    if (!reader) continue;
    for (const ListedMember& m : ListMembers(*reader)) MatchWildcard("*.mod", m.name.c_str());
  }
  std::vector<char> text(data, data + size);
  text.push_back(0);
  char line[ConsoleLineSize];
  for (const char* p = text.data(); (p = ReadConsoleLine(p, line)) != nullptr;) {
  }
  char field[64];
  for (const char* p = text.data(); p != nullptr && *p != 0;) {
    p = SplitArchiveSpec(p, field);
    if (p && *p == '\n') ++p;
  }
  return 0;
}
