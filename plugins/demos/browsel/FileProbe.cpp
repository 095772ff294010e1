#include "FileProbe.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "CSoundDevice.h"
#include "DisplayText.h"
#include "LoaderInfo.h"
#include "base/BoundedFile.h"
#include "base/TextLines.h"

namespace {

constexpr uint32_t KindMask =
    ItemArchiveMask | ItemPluginMask | ItemSkin | ItemText | ItemPlaylist | ItemTexture;
constexpr int32_t StubOffset = 78;
constexpr char StubMessage[] = "This program cannot be run in DOS mode.";
constexpr int32_t TextTitleBytes = 64;
constexpr int32_t TolfTitleOffset = 20, TolfTitleBytes = 32;
constexpr int32_t ModTitleBytes = 20;
constexpr size_t LoaderPathMax = sizeof(LoaderFileInfo::path) - 1;

bool Begins(const uint8_t* header, const char* magic, size_t n) { return std::memcmp(header, magic, n) == 0; }

// A title field: its bytes up to the first NUL, at most limit, as the
// selector shows them. The limit may cut a character: never half of one.
std::string Field(const uint8_t* at, size_t limit) {
  const char* text = reinterpret_cast<const char*>(at);
  return DisplayText(std::string(text, strnlen(text, limit)), TextEnd::MayBeCut);
}

// The first line (ended by LF, CR or NUL) of the header's bytes from at to
// its end, shown as the text viewer shows the file, at most limit bytes.
std::string FirstLine(const uint8_t* at, size_t bytes, size_t limit) {
  const std::string shown = Field(at, bytes);
  constexpr LineRule rule{LineEnd::BeforeLfOrCr, LeadPairs::Any, LongLine::GoesOn, false, false};
  std::string line(limit + 1, '\0');
  ReadLine(shown.c_str(), nullptr, line.data(), line.size(), rule);
  line.resize(std::strlen(line.c_str()));
  return line;
}

uint32_t ArchiveMagic(const uint8_t* h) {
  if (Begins(h, "PK\x03\x04\x14", 5)) return ItemZip;
  if (h[2] == '-' && h[3] == 'l' && h[4] == 'h' && h[6] == '-') return ItemLha;
  if (Begins(h, "MSCF", 4)) return ItemCab;
  if (Begins(h, "Rar!\x1A\x07", 6)) return ItemRar;
  return 0;
}

const char* GenericPluginTitle(uint32_t flags) {
  if ((flags & ItemPluginMask) == ItemEffect) return "EFFECT PLUGIN";
  if ((flags & ItemPluginMask) == ItemDemo) return "DEMO PLUGIN";
  return nullptr;
}

}  // namespace

bool ReadProbeHeader(const char* path, uint8_t (&header)[ProbeHeaderBytes + 1]) {
  std::memset(header, 0, sizeof header);
  // The bounded opener takes only a regular file and never blocks on
  // opening, so a FIFO or a device named like a song never holds the window
  // thread. Only the header is read: the file's size does not matter.
  CBoundedFile file;
  if (!file.Open(path, UINT64_MAX)) return false;
  size_t got = 0;
  while (got < size_t(ProbeHeaderBytes)) {
    const ssize_t n = ::read(file.Fd(), header + got, size_t(ProbeHeaderBytes) - got);
    if (n < 0) return false;
    if (n == 0) break;
    got += size_t(n);
  }
  return true;
}

std::string FindDocument(const std::string& directory, const std::string& name, DirectoryNames& names) {
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  static const char* const Suffixes[] = {".doc", ".txt", ".readme", ".\x93\xC7", ".\xE8\xAA\xAD", ".hed"};
  for (const char* suffix : Suffixes) {
    std::string found = names.FindRegular(directory, stem + suffix);
    if (!found.empty() && found != directory + name) return found;
  }
  return "";
}

int32_t ProbeHeader(FileItem& item, const uint8_t (&header)[ProbeHeaderBytes + 1], const std::string& path,
                    CSoundDevice* device) {
  if (const uint32_t archive = ArchiveMagic(header)) {
    item.flags = (item.flags & ~KindMask) | archive;
    item.formatId = 0;
    return 1;
  }
  if (item.flags & ItemPluginMask) {
    if (Begins(header, "MZ", 2)) {
      // Only the first character is compared: a control byte there, or any
      // text beginning with 'T', counts as the standard message.
      const uint8_t first = header[StubOffset];
      if (first >= 0x20 && first != uint8_t(StubMessage[0])) {
        item.title = Field(header + StubOffset, ProbeHeaderBytes - StubOffset);
      } else if (const char* generic = GenericPluginTitle(item.flags)) {
        item.title = generic;
      }
      return 1;
    }
    if (Begins(header,
               "\x7f"
               "ELF",
               4)) {
      if (const char* generic = GenericPluginTitle(item.flags)) item.title = generic;
      return 1;
    }
  }
  if ((item.flags & ItemSkin) && Begins(header, ".title ", 7)) {
    item.title = FirstLine(header + 7, ProbeHeaderBytes - 7, ProbeHeaderBytes - 7);
    return 1;
  }
  if (item.flags & (ItemText | ItemPlaylist)) {
    item.title = FirstLine(header, ProbeHeaderBytes, TextTitleBytes);
    return 1;
  }
  if (device && path.size() <= LoaderPathMax) {
    LoaderFileInfo info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.path, path.data(), path.size());
    if (device->ProbeFile(header, &info)) {
      info.title[sizeof info.title - 1] = 0;
      item.formatId = info.formatId;
      item.title = Field(reinterpret_cast<const uint8_t*>(info.title), sizeof info.title - 1);
      item.channels = int16_t(info.channels & 0xFFFF);
      return 1;
    }
  }
  if (Begins(header, "TOLF", 4)) {
    item.title = Field(header + TolfTitleOffset, TolfTitleBytes);
    return 1;
  }
  if (item.formatId == 0x101) {
    item.title = Field(header, ModTitleBytes);
    item.channels = 4;
    return 1;
  }
  return 0;
}

int32_t ProbeItem(FileItem& item, const std::string& directory, CSoundDevice* device, DirectoryNames& names) {
  if (item.flags & ItemProbed) return 1;
  item.flags |= ItemProbed;
  if (item.IsDirectory()) return 1;
  if (!(item.flags & ItemText)) {
    item.documentPath = FindDocument(directory, item.name, names);
    if (!item.documentPath.empty()) item.flags |= ItemDocument;
  }
  if (item.flags & (ItemTexture | ItemArchiveMask)) return 1;
  uint8_t header[ProbeHeaderBytes + 1];
  const std::string path = directory + item.name;
  if (!ReadProbeHeader(path.c_str(), header)) return 0;
  return ProbeHeader(item, header, path, device);
}
