/*
 * Keeps at most one extracted file under a mutex, deleting the file held before whenever Release
 * or Settle replaces it.
 */
#include "player/archive/ExtractedMember.h"

#include "player/archive/TempFolder.h"

void CExtractedMember::Release() {
  std::lock_guard<std::mutex> hold(gate_);
  if (!kept_.empty()) RemoveExtractedFile(kept_.c_str());
  kept_.clear();
}

void CExtractedMember::Settle(const char* path, bool keep) {
  std::lock_guard<std::mutex> hold(gate_);
  const std::string settled = path != nullptr ? path : "";
  // A file settled under the same path as the kept one is not deleted first; keep then decides its
  // fate.
  if (!kept_.empty() && kept_ != settled) RemoveExtractedFile(kept_.c_str());
  kept_.clear();
  if (settled.empty()) return;
  if (keep)
    kept_ = settled;
  else
    RemoveExtractedFile(settled.c_str());
}

std::string CExtractedMember::Kept() const {
  std::lock_guard<std::mutex> hold(gate_);
  return kept_;
}
