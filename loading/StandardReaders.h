#pragma once
// Binds the five built-in readers to their names "loadmod", "loads3m",
// "loadxm", "loadit" and "loadmid". Call it once before the extensions
// lines are registered. Returns the number of readers bound.
int BindStandardReaders();
