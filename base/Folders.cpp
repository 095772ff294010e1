/*
 * Splits and joins '/'-separated paths, and finds the program's own folder through /proc.
 */
#include "base/Folders.h"

#include <unistd.h>

#include <climits>

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // Example: "/a" gives "/", and "a/b/c" gives "a/b".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  // readlink adds no NUL, so the string is built from n bytes; a failure gives ".".
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  return FolderOf(std::string(buffer, size_t(n)));
}
