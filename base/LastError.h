#pragma once
// The last failure on the calling thread of an opener that answers only
// "failed" (the bounded file opener, the library loader), so that its
// caller can say why: "NAME: why". Each source keeps its own text: opening
// a library does not clear the failure of a file read before it.
#include <string>

enum class FailureSource { File, Library };

const std::string& LastError(FailureSource source);
void SetLastError(FailureSource source, const std::string& error);
void ClearLastError(FailureSource source);
