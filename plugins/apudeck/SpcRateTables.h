#pragma once
// Envelope and noise rate tables of the sound DSP, in milliseconds for a full
// sweep of 127 levels (-1: never) and, for the noise clock, in Hz.
#include <cstdint>

namespace apudeck {

extern const int32_t AttackTimes[16];   // ADSR1 bits 0-3
extern const int32_t DecayTimes[8];     // ADSR1 bits 4-6
extern const int32_t SustainTimes[32];  // ADSR2 bits 0-4
extern const int32_t GainTimes[32];     // linear GAIN increase and decrease, GAIN bits 0-4
extern const int32_t GainExpTimes[32];  // exponential GAIN decrease, GAIN bits 0-4
extern const int32_t NoiseRates[32];    // FLG bits 0-4

}  // namespace apudeck
