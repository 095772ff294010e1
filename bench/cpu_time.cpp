// tolv-cputime -o FILE PROGRAM [ARGS...]: runs PROGRAM and writes to FILE
// what the whole process cost: "CPU_SECONDS PEAK_KB" (user + system time
// to the microsecond, peak resident set). The exit status is PROGRAM's;
// 127 when it cannot be started, 126 when it was killed by a signal.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "-o") != 0) {
    std::fprintf(stderr, "usage: tolv-cputime -o FILE PROGRAM [ARGS...]\n");
    return 2;
  }
  const char* report = argv[2];
  const pid_t child = fork();
  if (child < 0) {
    std::perror("tolv-cputime: fork");
    return 127;
  }
  if (child == 0) {
    execvp(argv[3], argv + 3);
    std::fprintf(stderr, "tolv-cputime: cannot run %s: %s\n", argv[3], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  struct rusage use {};
  while (wait4(child, &status, 0, &use) < 0) {
    if (errno != EINTR) {
      std::perror("tolv-cputime: wait4");
      return 127;
    }
  }
  const double cpu = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                     double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
  FILE* f = std::fopen(report, "w");
  if (!f || std::fprintf(f, "%.6f %ld\n", cpu, use.ru_maxrss) < 0 || std::fclose(f) != 0) {
    std::fprintf(stderr, "tolv-cputime: cannot write %s\n", report);
    return 127;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 126;
}
