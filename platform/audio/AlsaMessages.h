#pragma once
// libasound writes its own failures to standard error, a dozen lines for
// one device that does not open (no sound card, an AUDIODEV that names
// none); the program says a failure in one line of its own. The library's
// error handler is process-wide: set on the libasound this process maps,
// it holds for SDL's alsa driver and the MIDI output alike (both load
// libasound.so.2).

// Loads libasound when it is installed (once, kept to the end) and gives it
// a handler that drops its messages. From any thread.
void QuietAlsaMessages();
