#include "OutputFile.h"

#include <unistd.h>

#include <cstdio>

namespace {

std::string Explain(const std::string& path, COutputTarget::Failure failure, int error) {
  if (failure == COutputTarget::Failure::Exists) return path + ": exists (give --force to replace it)";
  return COutputTarget::Describe(path, failure, error);
}

}  // namespace

const char* const StandardOutputName = "-";

std::string ShownOutputName(const std::string& path) {
  return path == StandardOutputName ? "standard output" : path;
}

bool RefuseExisting(const std::string& path, std::string& error) {
  if (path == StandardOutputName) return true;
  int why = 0;
  const COutputTarget::Failure failure = COutputTarget::Check(path, COutputTarget::Regular::Refuse, &why);
  if (failure == COutputTarget::Failure::None) return true;
  error = Explain(path, failure, why);
  return false;
}

bool COutputFile::Create(const std::string& path, bool replace, std::string& error) {
  Discard();
  const bool opened = path == StandardOutputName ? file_.OpenDescriptor(STDOUT_FILENO, ShownOutputName(path))
                                                 : file_.Open(path, replace ? COutputTarget::Regular::Replace
                                                                            : COutputTarget::Regular::Refuse);
  if (!opened) {
    error = Explain(ShownOutputName(path), file_.Why(), file_.Errno());
    return false;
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
  if (file_.Commit()) return true;
  // The name may have been taken while the song rendered: never replaced.
  error = Explain(file_.Path(), file_.Why(), file_.Errno());
  return false;
}

void COutputFile::Discard() { file_.Discard(); }
