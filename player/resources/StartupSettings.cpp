/*
 * Turns the paths, tolv and video keys into StartupSettings, with folders converted to '/'
 * separators and absolute paths. It also explains, after the fact, why no start-up skin opened.
 * The working directory is read before demoparts because it is the fallback for demoparts.
 */
#include "player/resources/StartupSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/BoundedFile.h"
#include "base/Settings.h"
#include "base/TextHelpers.h"

namespace {

// The value of a string key no longer than limit; empty when missing or
// too long.
std::string LimitedString(const CSettings& settings, const char* section, const char* key, size_t limit) {
  char value[CSettings::MaxLine + 1];
  // A null default makes a missing key report failure, which becomes the empty string.
  if (!settings.GetString(section, key, value, sizeof value, nullptr)) return "";
  const size_t n = std::strlen(value);
  if (n <= limit) return value;
  std::fprintf(stderr, "tolv: [%s] %s is longer than %zu characters, ignored\n", section, key, limit);
  return "";
}

// A folder written with '\' as the separator, in the form Linux opens. The
// second byte of a two-byte character is never a separator.
std::string SlashPath(std::string path) {
  for (size_t i = 0; i < path.size(); ++i) {
    // The byte after a lead byte is kept unchanged; a lead byte at the very end has no pair and is
    // left as it is.
    if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size())
      ++i;
    else if (path[i] == '\\')
      path[i] = '/';
  }
  return path;
}

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

std::string TemporaryFolder(std::string temp) {
  if (temp.empty()) {
    const char* env = std::getenv("TMPDIR");
    temp = env && *env ? env : P_tmpdir;
  }
  temp = SlashPath(temp);
  // A trailing separator is added only when missing: "/tmp" becomes "/tmp/", while "/tmp/" stays
  // as it is.
  if (temp.back() != '/') temp += '/';
  return temp;
}

std::string AbsoluteFolder(const std::string& folder, const std::string& working) {
  if (folder.empty()) return working;
  char resolved[PATH_MAX];
  struct stat st;
  // A path that cannot be resolved, a missing folder, or a path naming a file rather than a folder
  // all fall back to the working directory.
  if (!realpath(SlashPath(folder).c_str(), resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode))
    return working;
  return resolved;
}

}  // namespace

StartupSettings ReadStartupSettings(const CSettings& settings) {
  StartupSettings s;
  s.temp = TemporaryFolder(LimitedString(settings, "paths", "temp", PathSettingLimit));
  s.startDirectory = WorkingDirectory();
  s.demoparts =
      AbsoluteFolder(LimitedString(settings, "paths", "demoparts", PathSettingLimit), s.startDirectory);
  s.startup = LimitedString(settings, "tolv", "startup", StartupScriptLimit);
  settings.GetInt("video", "DXBack", &s.dxBack, 0);
  settings.GetInt("video", "DXFlip", &s.dxFlip, 0);
  settings.GetInt("tolv", "hotkey", &s.hotkey, 0);
  return s;
}

std::string StartupSkinFailure(const CSettings& settings, const StartupSettings& s) {
  CBoundedFile file;
  if (!s.startup.empty()) {
    // An open that succeeds means the script exists, so the failure lay in reading it.
    if (file.Open(s.startup.c_str(), FileLimit::Text))
      return "the start-up skin " + s.startup + " cannot be read";
    return "cannot open the start-up skin " + file.Error();
  }
  if (!file.Open(settings.IniPath().c_str(), FileLimit::Text))
    return "no start-up skin: cannot read " + file.Error() + " (in " + s.startDirectory + ")";
  // Two bytes suffice, since only whether the value has a first character matters here.
  char value[2];
  // Longer than the limit: said when it was read.
  if (settings.GetString("tolv", "startup", value, sizeof value, nullptr) && value[0]) return "";
  return "no start-up skin: " + settings.IniPath() + " names none ([tolv] startup)";
}
