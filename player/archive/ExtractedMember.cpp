#include "player/archive/ExtractedMember.h"

#include <mutex>
#include <string>

#include "player/archive/TempFolder.h"

namespace {
std::mutex gate;
std::string kept;
}  // namespace

void ReleaseKeptMember() {
  std::lock_guard<std::mutex> hold(gate);
  if (!kept.empty()) RemoveExtractedFile(kept.c_str());
  kept.clear();
}

void SettleExtractedMember(const char* path, bool keep) {
  std::lock_guard<std::mutex> hold(gate);
  const std::string settled = path != nullptr ? path : "";
  if (!kept.empty() && kept != settled) RemoveExtractedFile(kept.c_str());
  kept.clear();
  if (settled.empty()) return;
  if (keep)
    kept = settled;
  else
    RemoveExtractedFile(settled.c_str());
}

std::string KeptMember() {
  std::lock_guard<std::mutex> hold(gate);
  return kept;
}
