#pragma once
// The record device: writes per-track operations as events (declared with
// the slot order in CSoundDevice.h, which plug-ins include).
#include "CSoundDevice.h"
