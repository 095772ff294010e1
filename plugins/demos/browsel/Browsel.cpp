// browsel: the file selector ("FILESELECTOR"), a browser of directories
// and archives in the player window with a text viewer for documents.
#include "DemoPluginApi.h"
#include "SelectorClass.h"

namespace {

const DemoInfo Info = {DemoInfoSize,
                       {0, 0, 0, 0, 0},
                       0,
                       0,
                       "default File Selecter",
                       "dorvesta",
                       "",
                       640,
                       100,
                       {},
                       selector::FileSelectorProc,
                       nullptr,
                       {}};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &Info; }
