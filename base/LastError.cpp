#include "base/LastError.h"

namespace {
// Per thread: a failure on one thread never names another's file.
thread_local std::string lastErrors[2];

std::string& Of(FailureSource source) { return lastErrors[source == FailureSource::Library ? 1 : 0]; }
}  // namespace

const std::string& LastError(FailureSource source) { return Of(source); }
void SetLastError(FailureSource source, const std::string& error) { Of(source) = error; }
void ClearLastError(FailureSource source) { Of(source).clear(); }
