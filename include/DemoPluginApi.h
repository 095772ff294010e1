#pragma once
// Everything a demo plug-in library is built against: its records and
// messages, the host services table, the window numbers and the two
// functions the host program exports.
#include "CCommandQueue.h"
#include "CallBackTable.h"
#include "DemoInfo.h"
#include "HostExports.h"
#include "WinNumbers.h"
