#pragma once
// Names and documents as the Shift-JIS fonts draw them: text that is valid
// UTF-8 with non-ASCII bytes is converted to CP932 when every character
// converts; anything else (CP932 already, other bytes) stays as it is.
#include <string>

std::string DisplayText(const std::string& bytes);
// Frees the converter (the library may be unloaded after its class end).
void ReleaseDisplayText();
