// browsel: the file selector ("FILESELECTOR"), a browser of directories
// and archives in the player window with a text viewer for documents.
#include "DemoPlugin.h"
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

TOLV_DEMO_EXPORT const DemoInfo* GetInfo() { return &Info; }
