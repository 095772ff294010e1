// browsel: the file selector ("FILESELECTOR"), a browser of directories
// and archives in the player window with a text viewer for documents.
#include "DemoPluginApi.h"
#include "SelectorClass.h"

namespace {

const DemoInfo Info = {
    .size = DemoInfoSize,
    .recordSizes = {0, 0, 0, 0, 0},
    .flags = 0,
    .kind = 0,
    .title = "default File Selecter",
    .author = "dorvesta",
    .description = "",
    .width = 640,
    .height = 100,
    .params = {},
    .messageProc = selector::FileSelectorProc,
    .next = nullptr,
    .reserved = {},
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &Info; }
