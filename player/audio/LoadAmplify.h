#pragma once
// The amplification a song gets after its load when its loader set none:
// by the size of its voice pool, divided by the mixingamp setting.
class CSong;

// 0.3 x n for n <= 7 voices, 1.2 for 8..15, 1.4 for 16 and more, each
// divided by mixingAmp (a mixingAmp that is not positive and finite counts
// as 1). 0 for a song without voices.
double LoadAmplifyFactor(int voiceCount, double mixingAmp);

// Step 3 of a song's load: when the loader left amplifySet at 0, SetAmplify
// with the factor above. A song without voices keeps its amplification.
// Returns 1 when it amplified the song.
int ApplyLoadAmplify(CSong* song, double mixingAmp);
