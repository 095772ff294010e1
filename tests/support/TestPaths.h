#pragma once
// Where tests find the song corpus, the built programs and plug-ins.
#include <string>

namespace tolvtest {
inline std::string SourceDir() { return TOLV_SOURCE_DIR; }
inline std::string CorpusDir() { return TOLV_CORPUS_DIR; }
inline std::string BinDir() { return TOLV_BIN_DIR; }
inline std::string RunDir() { return TOLV_RUN_DIR; }
inline std::string TestDir() { return TOLV_TEST_DIR; }
}  // namespace tolvtest
