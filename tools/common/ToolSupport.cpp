/*
 * Holds the helpers the command-line tools share. Signal handlers remove temporary output files
 * and then let the signal end the process. Files are compared by device and inode, so an output
 * that is also an input is caught. Load-failure messages are built here, and counts and durations
 * are parsed as strict decimal text. The argument loop hands each argument to callbacks the caller
 * supplies; SplitLongOption moves the loop's index past a value taken from the next argument, so
 * that value is never read as an argument of its own.
 */
#include "ToolSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>

#include "base/Folders.h"
#include "base/ReplaceFile.h"

namespace {
// Restoring the default action and raising the signal again makes the process end with the
// signal's own status, not a normal exit.
extern "C" void RemoveTemporariesAndDie(int signal) {
  RemoveTemporaryFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
}  // namespace

void RemoveTemporaryFilesOnSignals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, RemoveTemporariesAndDie);
  // Ignored, SIGXFSZ no longer kills the tool; a write past the size limit fails with EFBIG
  // instead.
  std::signal(SIGXFSZ, SIG_IGN);
}

namespace {
FileIdentity Identity(int result, const struct stat& st) {
  FileIdentity id;
  // A failed stat leaves exists false, so SameAs is false against anything.
  if (result != 0) return id;
  id.exists = true;
  id.regular = S_ISREG(st.st_mode);
  id.device = st.st_dev;
  id.inode = st.st_ino;
  return id;
}
}  // namespace

FileIdentity IdentifyFile(const std::string& path) {
  struct stat st;
  return Identity(::stat(path.c_str(), &st), st);
}

FileIdentity IdentifyDescriptor(int fd) {
  struct stat st;
  return Identity(::fstat(fd, &st), st);
}

std::string OutputIsAnInput(const FileIdentity& output, std::initializer_list<ToolInput> inputs) {
  // Only a regular output can overwrite an input's contents, so any other kind passes; inputs with
  // an empty path are skipped.
  if (!output.regular) return "";
  for (const ToolInput& input : inputs)
    if (!input.path.empty() && output.SameAs(IdentifyFile(input.path)))
      return std::string("the same file as the ") + input.what + " " + input.path;
  return "";
}

std::string CannotLoad(const std::string& song, const std::string& why) {
  const std::string message = "cannot load " + song;
  if (why.empty()) return message;
  // Song "a.mid" with why "a.mid: no notes" matches the seven-byte prefix and gives "cannot load
  // a.mid: no notes"; why "b.wav: missing" gives "cannot load a.mid: b.wav: missing".
  if (why.compare(0, song.size() + 2, song + ": ") == 0) return message + why.substr(song.size());
  return message + ": " + why;
}

std::string DefaultSettingsFile() {
  // Only existence is checked, so an unreadable tolv.ini here is still chosen, and reading it
  // fails later.
  if (::access("tolv.ini", F_OK) == 0) return "tolv.ini";
  return ProgramDirectory() + "/../run/tolv.ini";
}

bool IsDecimalText(const std::string& text, bool fraction) {
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.' && fraction && !point)
      point = true;
    else
      return false;
  }
  // At least one digit is required, so "" and "." fail while ".5" and "5." pass.
  return digit;
}

bool ParseCountValue(const std::string& text, int64_t low, int64_t high, int32_t& out) {
  if (!IsDecimalText(text, false)) return false;
  errno = 0;
  // A digit string too large for long long sets ERANGE and is refused by the check below.
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno || v < low || v > high) return false;
  out = int32_t(v);
  return true;
}

bool ParseSecondsValue(const std::string& text, double& seconds) {
  if (!IsDecimalText(text, true)) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end || !std::isfinite(v) || v <= 0 || v > 86400) return false;
  seconds = v;
  return true;
}

namespace {

// Splits the long option at argv[i] into name and value (i steps past a
// value given as the next argument); false, with error set, for a name not
// in valued or a value missing.
bool SplitLongOption(int argc, char** argv, int& i, std::initializer_list<const char*> valued,
                     std::string& name, std::string& value, std::string& error) {
  const std::string arg = argv[i];
  const size_t eq = arg.find('=');
  // Without '=', substr(0, npos) takes the whole argument as the name.
  name = arg.substr(0, eq);
  if (std::find(valued.begin(), valued.end(), name) == valued.end()) {
    error = "unknown option " + name;
    return false;
  }
  if (eq != std::string::npos) {
    value = arg.substr(eq + 1);
  } else if (i + 1 < argc) {
    // Advancing the caller's i consumes the value, so the outer loop skips it.
    value = argv[++i];
  } else {
    error = name + " needs a value";
    return false;
  }
  return true;
}

}  // namespace

bool ReadToolArguments(
    int argc, char** argv, std::initializer_list<const char*> flags,
    std::initializer_list<const char*> valued,
    const std::function<ArgumentStep(const std::string& flag)>& flag,
    const std::function<ArgumentStep(const std::string& name, const std::string& value)>& option,
    const std::function<ArgumentStep(const std::string& argument)>& positional, std::string& error) {
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    ArgumentStep step;
    // Only the first "--" ends options; a later one is passed to positional.
    if (!optionsDone && arg == "--") {
      optionsDone = true;
      continue;
    }
    if (!optionsDone && std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      step = flag(arg);
    } else if (!optionsDone && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string name, value;
      if (!SplitLongOption(argc, argv, i, valued, name, value, error)) return false;
      step = option(name, value);
    } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else {
      step = positional(arg);
    }
    // Done ends reading with true, Fail with false, and the callback has already set error.
    if (step != ArgumentStep::Next) return step == ArgumentStep::Done;
  }
  return true;
}
