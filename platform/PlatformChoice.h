#pragma once
// Which backends the platform layer uses: TOLV_PLATFORM=headless picks the
// headless ones; sdl, an empty value or none the real ones. Any other value
// is a mistake the programs refuse before they start (UnknownPlatform).
#include <string>

bool HeadlessPlatform();

// Empty when TOLV_PLATFORM names a backend or is not set; else the line
// (without the program's name) that says it names none.
std::string UnknownPlatform();
