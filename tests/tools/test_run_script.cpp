// ./run.sh's own answers, given before it installs or builds anything: the
// usage asked for is an answer (status 0, on standard output), a mistake in
// its arguments is one (status 2, on standard error).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "support/Scratch.h"
#include "support/TestPaths.h"
#include "tools/RenderToolRun.h"

namespace {

struct Answer {
  const char* args;
  int status;
  const char* out;  // what standard output holds
  const char* err;  // what standard error holds
};

TEST(RunScript, HelpIsStatus0AndAMistakeStatus2) {
  const std::string dir = tolvtest::ScratchDir("runscript");
  const Answer answers[] = {
      {"--help", 0, "usage: ./run.sh [SONG]\n", ""},
      {"-h", 0, "usage: ./run.sh [SONG]\n", ""},
      {"a.mod b.mod", 2, "", "usage: ./run.sh [SONG]\n"},
      {"/nonexistent/a.mod", 2, "", "run.sh: no such file: /nonexistent/a.mod\n"},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.args);
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    const std::string cmd = rendertest::Quote(tolvtest::SourceDir() + "/run.sh") + " " + a.args + " >" +
                            rendertest::Quote(out) + " 2>" + rendertest::Quote(err) + " </dev/null";
    const int s = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(s));
    EXPECT_EQ(WEXITSTATUS(s), a.status);
    EXPECT_EQ(rendertest::Slurp(out), a.out);
    EXPECT_EQ(rendertest::Slurp(err), a.err);
  }
}

}  // namespace
