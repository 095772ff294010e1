#pragma once
// drvsel.dat, the driver selection file of the driver loaders (MDX, ZMS,
// ZMD): line 1 names the MDX driver program, line 2 the ZMS/ZMD one. It is
// looked for in the working directory (beside tolv.ini), else in the
// program's own directory, and read when a load begins.
#include <string>

// The program drvsel.dat names on line 1 (MDX) or 2 (ZMS/ZMD; a file with
// one line gives that line). The line end (LF or CR LF) is dropped, '\'
// counts as '/', and a relative path is taken from drvsel.dat's folder.
// False, program untouched, when no drvsel.dat can be read or it has no
// line at all.
bool ReadDriverSelection(int line, std::string& program);

// The default driver: name in the program's own directory
// (ProgramDirectory, base/Folders.h).
std::string DefaultDriverProgram(const char* name);

// path made absolute against the working directory, as a driver program
// started elsewhere needs it; an absolute path stays as it is.
std::string AbsolutePath(const char* path);
