#pragma once
// Which backends the platform layer uses: TOLV_PLATFORM=headless picks the
// headless ones, anything else (or nothing) the real ones.
bool HeadlessPlatform();
