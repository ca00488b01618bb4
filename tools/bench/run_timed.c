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
 * own peak.  REPORT gets one line, "WALL_SECONDS PEAK_KIB".  The child is
 * killed after SECONDS; the exit status is the command's, 124 after the
 * timeout and 127 when it could not be started. */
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

static void on_alarm(int signal_number) {
  (void)signal_number;
  if (child > 0) kill(child, SIGKILL);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: run-timed SECONDS REPORT COMMAND [ARG...]\n");
    return 2;
  }
  unsigned seconds = (unsigned)strtoul(argv[1], NULL, 10);
  FILE* report = fopen(argv[2], "w");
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
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  signal(SIGALRM, on_alarm);
  if (seconds) alarm(seconds);
  int status = 0;
  struct rusage usage;
  // The alarm's signal interrupts the wait; the killed child is then reaped.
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
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL ? 124 : 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
