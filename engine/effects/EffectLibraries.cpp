/*
 * Decides which effect-library files may be opened. Names from songs, settings or command lines
 * must be bare ".efctplug" names and are searched for among the candidate paths LibraryCandidates
 * builds; the first regular file found wins. A path the user chose is accepted only when it names
 * a regular file.
 */
#include "engine/effects/EffectLibraries.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/library/DynamicLibrary.h"

namespace {
constexpr char kExtension[] = ".efctplug";
constexpr size_t kMaxName = 127;  // a cached base name holds 127 characters
}  // namespace

bool IsEffectLibraryName(const char* name) {
  if (!name) return false;
  const size_t length = std::strlen(name);
  const size_t ext = sizeof kExtension - 1;
  // The name must be longer than the extension, so ".efctplug" alone is refused, and at most 127
  // characters long.
  if (length <= ext || length > kMaxName) return false;
  // Any separator or drive colon marks a directory part, which is refused.
  if (std::strpbrk(name, "/\\:") != nullptr) return false;
  return strcasecmp(name + length - ext, kExtension) == 0;
}

bool ResolveEffectLibrary(const char* name, std::string& path) {
  if (!IsEffectLibraryName(name)) return false;
  for (const std::string& candidate : LibraryCandidates(name, {"."})) {
    if (IsChosenEffectFile(candidate.c_str())) {
      path = candidate;
      return true;
    }
  }
  return false;
}

bool IsChosenEffectFile(const char* path) {
  struct stat st;
  // stat follows links; only a regular file passes, and a null or empty path fails.
  return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}
