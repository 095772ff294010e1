#include "OutputFile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The temporary file being written, for the signal handler: removed when
// the render is interrupted. One output file at a time per program.
char pendingName[4096];
std::atomic<bool> pending{false};

extern "C" void RemovePendingAndDie(int signal) {
  if (pending.load()) ::unlink(pendingName);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void WatchSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, RemovePendingAndDie);
  // Past the file size limit a write fails (and the render with it) rather
  // than the program being killed with its temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
}

std::string Explain(const std::string& path, COutputTarget::Failure failure, int error) {
  if (failure == COutputTarget::Failure::Exists) return path + ": exists (give --force to replace it)";
  return COutputTarget::Describe(path, failure, error);
}

}  // namespace

bool RefuseExisting(const std::string& path, std::string& error) {
  int why = 0;
  const COutputTarget::Failure failure = COutputTarget::Check(path, COutputTarget::Regular::Refuse, &why);
  if (failure == COutputTarget::Failure::None) return true;
  error = Explain(path, failure, why);
  return false;
}

bool COutputFile::Create(const std::string& path, bool replace, std::string& error) {
  Discard();
  WatchSignals();
  if (!file_.Open(path, replace ? COutputTarget::Regular::Replace : COutputTarget::Regular::Refuse)) {
    error = Explain(path, file_.Why(), file_.Errno());
    return false;
  }
  const std::string& name = file_.TemporaryPath();
  if (name.size() >= sizeof pendingName) {
    error = path + ": name too long";
    Discard();
    return false;
  }
  if (!name.empty()) {
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    pending.store(true);
  }
  // The render collects several blocks in its own buffer: each batch goes
  // out in one call, not copied through a small buffer and split.
  std::setvbuf(file_.Stream(), nullptr, _IONBF, 0);
  return true;
}

bool COutputFile::Commit(std::string& error) {
  if (!file_.IsOpen()) {
    error = file_.Path() + ": nothing written";
    return false;
  }
  const bool committed = file_.Commit();
  pending.store(false);
  if (committed) return true;
  // The name may have been taken while the song rendered: never replaced.
  error = Explain(file_.Path(), file_.Why(), file_.Errno());
  return false;
}

void COutputFile::Discard() {
  pending.store(false);
  file_.Discard();
}
