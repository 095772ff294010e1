#pragma once
// The two output settings tolv-render takes from the settings file's tolv
// section: wavemix (default 1) and mixingamp (default "1.00"). Looked up
// as the player does: the first key line of the first matching section,
// key at the first column, value unchanged to the end of the line.
#include <string>

struct RenderSettings {
  int wavemix = 1;
  double mixingAmp = 1.0;
};

RenderSettings ReadRenderSettings(const std::string& iniPath);
