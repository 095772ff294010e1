#pragma once
// What tolv-render and tolv-play share.
#include <string>

// The settings file the player reads: tolv.ini in the working directory
// when there is one (one that cannot be read is reported, not passed
// over), else the one shipped in the run directory beside the program's.
std::string DefaultSettingsFile();

// A --seconds value: a positive number of at most a day of audio (the frame
// count stays far inside 64 bits); false for anything else.
bool ParseSecondsValue(const std::string& text, double& seconds);
