#include "plugins/loaders/common/DriverSelection.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "base/BoundedFile.h"

namespace {

constexpr const char* SelectionFile = "drvsel.dat";

// Lines as a text-mode read gives them: LF ends a line, a CR before it is
// dropped with it.
std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (uint8_t b : bytes) {
    open = true;
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    line += char(b);
  }
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string path(buffer, size_t(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string DefaultDriverProgram(const char* name) { return ProgramFolder() + name; }

std::string AbsolutePath(const char* path) {
  if (path == nullptr || *path == 0 || *path == '/') return path ? path : "";
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
  std::string folder(buffer);
  if (folder.back() != '/') folder += '/';
  return folder + path;
}

bool ReadDriverSelection(int line, std::string& program) {
  std::string folder = "";
  std::vector<uint8_t> bytes;
  if (!ReadBoundedFile(SelectionFile, FileLimit::Text, bytes)) {
    folder = ProgramFolder();
    if (folder.empty() || !ReadBoundedFile((folder + SelectionFile).c_str(), FileLimit::Text, bytes))
      return false;
  }
  const std::vector<std::string> lines = Lines(bytes);
  if (lines.empty()) return false;
  std::string chosen = line >= 2 && lines.size() >= 2 ? lines[1] : lines[0];
  for (char& c : chosen)
    if (c == '\\') c = '/';
  if (!chosen.empty() && chosen[0] != '/') {
    // From drvsel.dat's folder: the working directory or the program's.
    chosen = folder.empty() ? AbsolutePath(chosen.c_str()) : folder + chosen;
  }
  program = chosen;
  return true;
}
