#pragma once
// Reading one section of the settings file: every line inside it, with its
// line end (LF or CR LF) removed and comment lines (';' in the first column)
// skipped. The section header matches by prefix, as the player reads it.
#include <functional>

// Calls line for each line of [section]; line answers false to stop.
// False, with LastFileError() saying why, when the file cannot be opened.
bool ReadIniSection(const char* path, const char* section, const std::function<bool(const char* line)>& line);
