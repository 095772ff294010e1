#pragma once
// Binds the five built-in readers to their names "loadmod", "loads3m",
// "loadxm", "loadit" and "loadmid". Call it once before the extensions
// lines are registered; it also gives the devices' load-patch operation its
// instrument-file reader. Returns the number of readers bound.
int BindStandardReaders();
