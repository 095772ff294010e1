#pragma once
// One entry of the file selector's list, how a name is classified (the
// loaders' extension lists first, then the fixed kinds), the list order and
// the information text of the middle column.
#include <cstdint>
#include <string>

// Kind bits of FileItem::flags.
enum FileItemFlag : uint32_t {
  ItemProbed = 0x8,
  ItemArchiveMask = 0xF00,
  ItemZip = 0x100,
  ItemLha = 0x200,
  ItemRar = 0x300,
  ItemCab = 0x400,
  ItemEffect = 0x1000,
  ItemDemo = 0x2000,
  ItemSynth = 0x4000,
  ItemPluginMask = 0x7000,
  ItemSkin = 0x10000,
  ItemText = 0x20000,
  ItemPlaylist = 0x40000,
  ItemTexture = 0x100000,
  ItemDocument = 0x200000,
};

constexpr uint32_t ItemDirectoryAttribute = 0x10;

struct FileItem {
  uint32_t flags = 0;
  uint32_t attributes = 0;  // ItemDirectoryAttribute for a directory
  std::string name;         // bytes as listed
  std::string shownName;    // the name as drawn (converted once, at listing)
  std::string title;        // shownName until the probe finds a title
  std::string documentPath;
  int32_t formatId = 0;
  int16_t channels = 0;
  uint64_t size = 0;

  bool IsDirectory() const { return (attributes & ItemDirectoryAttribute) != 0; }
};

// The loaders' extension lists and format ids, read once from the live
// device (64 loaders at most).
struct LoaderTable {
  static constexpr int32_t MaxLoaders = 64;
  static constexpr int32_t ListSize = 256;
  int32_t count = 0;
  char lists[MaxLoaders][ListSize] = {};
  int32_t formats[MaxLoaders] = {};
};

// Kind bits and format id for a file name; false when the name is of no
// kind the selector lists.
bool ClassifyName(const char* name, const LoaderTable& loaders, uint32_t& flags, int32_t& formatId);

// True for a song that an external driver program reads while it plays
// (MDX, ZMS, ZMD): a copy extracted for it must outlive the open.
bool IsDriverSong(const char* name);

// List order: directories (".." first), then plug-ins, then the rest; by
// name without regard to ASCII case, ties by bytes.
bool ItemBefore(const FileItem& a, const FileItem& b);

// The middle column of a file entry and its colour (directories: "" and
// 137).
std::string InformationText(const FileItem& item, int32_t& colour);
// The size part of it ("%4dKB" or "%1.02fMB").
std::string SizeText(uint64_t size);
// The format tag ("MOD", " XM", "SPC", "N/A", ...).
std::string FormatTag(int32_t formatId);
