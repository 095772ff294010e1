/*
 * Reads wavemix and mixingamp by pointing a CSettings at iniPath and keeping two fields of
 * ReadOutputSettings.
 */
#include "RenderSettings.h"

#include "base/Settings.h"
#include "player/resources/OutputSettings.h"

RenderSettings ReadRenderSettings(const std::string& iniPath) {
  CSettings settings;
  settings.SetPath(iniPath.c_str());
  const OutputSettings output = ReadOutputSettings(settings);
  return RenderSettings{output.wavemix, output.mixingAmp};
}
