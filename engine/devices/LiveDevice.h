#pragma once
// The live device: acts on its song at once (declared with the slot order in
// CSoundDevice.h, which plug-ins include).
#include "CSoundDevice.h"
