/* Runs one command and reports its wall time and peak memory, for the
 * benchmark's races:
 *
 *     run-timed SECONDS REPORT COMMAND [ARG...]
 *
 * The clock is read just before the fork and just after the child is
 * reaped, so the figure is the command's whole process and nothing else (no
 * wrapper program starts inside the interval).  The peak is the child's
 * largest resident set as the kernel accounts it; this program is small, so
 * the copy of it that the child is until its exec stays below any command's
 * own peak.  REPORT gets one line, "WALL_SECONDS PEAK_KIB".  The command
 * runs in a process group of its own, which is killed after SECONDS; the
 * exit status is the command's, 124 after the timeout and 127 when it could
 * not be started. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child;
static volatile sig_atomic_t timed_out = 0;

static void on_alarm(int signal_number) {
  (void)signal_number;
  timed_out = 1;
  if (child > 0) kill(-child, SIGKILL);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: run-timed SECONDS REPORT COMMAND [ARG...]\n");
    return 2;
  }
  unsigned seconds = (unsigned)strtoul(argv[1], NULL, 10);
  FILE* report = fopen(argv[2], "we");
  if (!report) {
    perror(argv[2]);
    return 2;
  }
  struct timespec began, ended;
  clock_gettime(CLOCK_MONOTONIC, &began);
  child = fork();
  if (child < 0) {
    perror("fork");
    return 2;
  }
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  // Either side may run first: the group exists before anything can kill it.
  setpgid(child, child);
  signal(SIGALRM, on_alarm);
  if (seconds) alarm(seconds);
  int status = 0;
  struct rusage usage;
  // The wait ends when the child does, killed by the alarm's handler or not.
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      perror("wait4");
      return 2;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &ended);
  alarm(0);
  double wall = (double)(ended.tv_sec - began.tv_sec) + (ended.tv_nsec - began.tv_nsec) / 1e9;
  fprintf(report, "%.6f %ld\n", wall, usage.ru_maxrss);
  fclose(report);
  if (timed_out) return 124;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
