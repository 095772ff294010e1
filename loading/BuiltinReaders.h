#pragma once
// The table of the five built-in readers, reached through the module names
// "loadmod", "loads3m", "loadxm", "loadit" and "loadmid" of the settings'
// extensions lines. A registry looks module names up in a table of its own
// (the standard one unless it is given another).
#include <span>

#include "loading/BuiltinReader.h"

// The table and its records outlive every registry that holds it.
using BuiltinReaderTable = std::span<const BuiltinReader* const>;

// The five readers of the program.
BuiltinReaderTable StandardReaders();
// The record of table for a module name (case-sensitive), or null.
const BuiltinReader* FindBuiltinReader(BuiltinReaderTable table, const char* moduleName);
