#pragma once
// Folders of this system's paths ('/' separates them; a '\' is part of a
// name here): the folder a path names its file in, a name joined to a
// folder, and the running program's own folder.
#include <string>

// What stands before the last '/' of path: "/" for a name in the root, "."
// for a bare name.
std::string FolderOf(const std::string& path);

// name in folder: the two joined by one '/' (none is added when folder ends
// in one).
std::string InFolder(const std::string& folder, const std::string& name);

// The folder of the running program (no trailing '/' but for the root), "."
// when unknown.
std::string ProgramDirectory();
