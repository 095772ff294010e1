/*
 * Supplies the null CD-audio backend: one function-local instance whose open reports no drive and
 * whose other calls report a bad command.
 */
#include "platform/cd/CdAudio.h"

namespace {
class NullCd final : public ICdAudio {
 public:
  int32_t Open(const char*, int32_t*) override { return CdAudioNoDrive; }
  int32_t SetTimeFormat(int32_t, int32_t) override { return CdAudioBadCommand; }
  int32_t Play(int32_t, intptr_t, uint32_t, uint32_t) override { return CdAudioBadCommand; }
  int32_t Close(int32_t) override { return CdAudioBadCommand; }
};
}  // namespace

ICdAudio& NullCdAudio() {
  static NullCd backend;
  return backend;
}
