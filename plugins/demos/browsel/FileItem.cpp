/*
 * Turns a file name into kind flags or a loader format id, orders list entries, and builds the
 * middle-column text and its colour. ClassifyName tries the loaders' extension lists before the
 * "mod."/"s3m."/"xm." prefixes and the fixed extension table, so a loader claiming an extension
 * overrides the fixed kind. InformationText reads back the flags, formatId, channels and size that
 * classification and the probe store in the FileItem.
 */
#include "FileItem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/TextHelpers.h"

namespace {

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The prefix must already be lower case. A text shorter than the prefix fails at its NUL, since
// NUL matches no prefix letter.
bool BeginsNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (Lower(static_cast<unsigned char>(*text)) != static_cast<unsigned char>(*prefix)) return false;
  return true;
}

struct ExtensionKind {
  const char* extension;
  uint32_t flags;
};

constexpr ExtensionKind Kinds[] = {
    {"demoplug", ItemDemo}, {"hdp", ItemDemo},     {"efctplug", ItemEffect}, {"hep", ItemEffect},
    {"hsp", ItemSynth},     {"hsk", ItemSkin},     {"skin", ItemSkin},       {"txt", ItemText},
    {"log", ItemText},      {"hpl", ItemPlaylist}, {"htx", ItemTexture},     {"zip", ItemZip},
    {"mdz", ItemZip},       {"xmz", ItemZip},      {"s3z", ItemZip},         {"itz", ItemZip},
    {"lzh", ItemLha},       {"lha", ItemLha},      {"rar", ItemRar},         {"cab", ItemCab},
};

int32_t Group(const FileItem& item) {
  if (item.IsDirectory()) return item.name == ".." ? 0 : 1;
  return (item.flags & ItemPluginMask) ? 2 : 3;
}

}  // namespace

bool ClassifyName(const char* name, const LoaderTable& loaders, uint32_t& flags, int32_t& formatId) {
  flags = 0;
  formatId = 0;
  const char* base = GetFileName(name);
  const char* dot = std::strrchr(base, '.');
  const char* extension = dot ? dot + 1 : "";
  if (*extension) {
    // Only the first count lists (capped at MaxLoaders) are searched, in order, so the first
    // loader listing the extension wins; IsInLineList returning 0 is taken as a match.
    for (int32_t i = 0; i < loaders.count && i < LoaderTable::MaxLoaders; ++i) {
      if (IsInLineList(extension, loaders.lists[i]) == 0) {
        formatId = loaders.formats[i];
        return true;
      }
    }
  }
  // A name such as "mod.tune" is classed by its prefix alone, with the id FormatTag shows as MOD,
  // S3M or XM; the comma expression stores the id and returns true.
  if (BeginsNoCase(base, "mod.")) return formatId = 0x101, true;
  if (BeginsNoCase(base, "s3m.")) return formatId = 0x102, true;
  if (BeginsNoCase(base, "xm.")) return formatId = 0x103, true;
  for (const ExtensionKind& k : Kinds) {
    if (MatchNoCase(extension, k.extension)) {
      flags = k.flags;
      return true;
    }
  }
  return false;
}

bool IsDriverSong(const char* name) {
  const char* dot = std::strrchr(GetFileName(name), '.');
  if (!dot) return false;
  for (const char* extension : {"mdx", "zms", "zmd"})
    if (MatchNoCase(dot + 1, extension)) return true;
  return false;
}

bool ItemBefore(const FileItem& a, const FileItem& b) {
  const int32_t ga = Group(a), gb = Group(b);
  if (ga != gb) return ga < gb;
  // Names are compared folded over the shorter length. If they are equal there, the shorter name
  // goes first, and the raw bytes break any remaining tie, so "A" sorts before "a".
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Lower(static_cast<unsigned char>(a.name[i]));
    const unsigned char y = Lower(static_cast<unsigned char>(b.name[i]));
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

std::string SizeText(uint64_t size) {
  char text[48];
  // Below about 1.37 MB the size is shown in kilobytes rounded up: 1536 bytes gives
  // (1536+1023)/1024 = 2, so "   2KB". Above that, megabytes with two decimals: 2097152 bytes
  // gives "2.00MB".
  if (double(size) < 1436549.12)
    std::snprintf(text, sizeof text, "%4lluKB", static_cast<unsigned long long>((size + 1023) / 1024));
  else
    std::snprintf(text, sizeof text, "%1.02fMB", double(size) / 1048576.0);
  return text;
}

std::string FormatTag(int32_t formatId) {
  switch (formatId) {
    case 0x101:
      return "MOD";
    case 0x102:
      return "S3M";
    case 0x103:
      return " XM";
    case 0x104:
      return " IT";
    case 0x180:
      return "BMS";
    case 0x200:
      return "MID";
    case 0x3FF:
      return "etc";
    case 0x400:
      return "HTM";
    case 0x410:
      return "MML";
    default:
      break;
  }
  // An id above 0x10000 is read as three characters taken from bits 23 to 0, high byte first, with
  // unprintable bytes shown as '?': 0x414243 gives "ABC".
  if (formatId > 0x10000) {
    std::string tag;
    for (int shift : {16, 8, 0}) {
      const unsigned char c = static_cast<unsigned char>(uint32_t(formatId) >> shift);
      tag += c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
    return tag;
  }
  return "N/A";
}

std::string InformationText(const FileItem& item, int32_t& colour) {
  if (item.IsDirectory()) {
    colour = 137;
    return "";
  }
  std::string text = SizeText(item.size);
  colour = 30;
  // A loader format id takes precedence over archive and kind bits. A channel count below 1 shows
  // as "  XCH".
  if (item.formatId != 0) {
    char channels[16];
    if (item.channels < 1)
      std::snprintf(channels, sizeof channels, "  XCH");
    else
      std::snprintf(channels, sizeof channels, "%3dCH", int(item.channels));
    text += channels;
    text += ' ';
    text += FormatTag(item.formatId);
  } else if (const uint32_t archive = item.flags & ItemArchiveMask) {
    colour = 138;
    // The archive field is compared whole because the archive kinds are values within 0xF00, not
    // separate bits (ItemRar equals ItemZip | ItemLha).
    switch (archive) {
      case ItemZip:
        text += " ZIP-ARC";
        break;
      case ItemLha:
        text += " LHA-ARC";
        break;
      case ItemRar:
        text += " RAR-ARC";
        break;
      case ItemCab:
        text += " CAB-ARC";
        break;
      default:
        text += "UNDEFINDARCHIVE";
        break;
    }
  } else if (const uint32_t plugin = item.flags & ItemPluginMask) {
    colour = 128;
    text += plugin == ItemEffect  ? " EFCT"
            : plugin == ItemDemo  ? " DEMO"
            : plugin == ItemSynth ? " SYNT"
                                  : "?PLUG";
  } else if (item.flags & ItemSkin) {
    colour = 129;
    text += " SKIN";
  } else if (item.flags & ItemText) {
    colour = 45;
    text += " TEXT";
  } else if (item.flags & ItemPlaylist) {
    colour = 45;
    text += " PLST";
  } else if (item.flags & ItemTexture) {
    colour = 46;
    text += " HTX ";
  }
  // " DOC" is appended after any kind once the probe has found a companion document.
  if (item.flags & ItemDocument) text += " DOC";
  return text;
}
